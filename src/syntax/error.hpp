// Parse errors as values, and the result type that every parse step returns.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "tokens.hpp"

namespace syntax {

// One message with the span where it starts and the span where it ends. An
// error made at one token has that token's span for both.
struct Error {
  std::string message;
  Span start;
  Span end;

  static Error at(Span span, std::string message) { return Error{std::move(message), span, span}; }
};

// Either a value or the error that prevented it.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}      // NOLINT(google-explicit-constructor)
  Result(Error error) : error_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  explicit operator bool() const { return value_.has_value(); }
  bool ok() const { return value_.has_value(); }

  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  T take() { return std::move(*value_); }

  const Error& error() const { return error_; }
  Error take_error() { return std::move(error_); }

 private:
  std::optional<T> value_;
  Error error_;
};

}  // namespace syntax
