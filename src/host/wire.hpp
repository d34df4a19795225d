// The byte format in which token streams cross the compiler boundary, and
// the C entry point that the Rust adapter calls.
//
// Every integer is a little-endian u32 unless marked u8; a string is its
// byte length (u32) followed by its UTF-8 bytes.
//
//   buffer  := span_count:u32 stream
//   stream  := tree_count:u32 tree*             trees in order, groups depth-first
//   tree    := kind:u8 body
//     kind 0, identifier  := span:u32 text:string      (`r#` kept for raw ones)
//     kind 1, punctuation := span:u32 char:u8 spacing:u8 (0 alone, 1 joint)
//     kind 2, literal     := span:u32 text:string
//     kind 3, group       := span:u32 open:u32 close:u32 delimiter:u8 stream
//                            (delimiter 0 parenthesis, 1 brace, 2 bracket, 3 none)
//
// A span is an index into the adapter's span table; 0 is the call site and
// span_count is the size of the table, so every span is below it. Nothing
// may follow the outermost stream. Groups nest by their tree counts, so
// neither side needs recursion to read or write a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "syntax/error.hpp"
#include "syntax/tokens.hpp"

namespace host {

// The buffer of `stream` with `span_count` as its span table size.
std::vector<std::uint8_t> encode(const syntax::TokenStream& stream, std::uint32_t span_count);

// A decoded buffer.
struct Decoded {
  syntax::TokenStream stream;
  std::uint32_t span_count = 0;
};

// Reads a buffer back; a buffer that breaks the format in any way is an error.
syntax::Result<Decoded> decode(const std::uint8_t* data, std::size_t size);

// Runs the macro on an encoded input and encodes its output with the input's
// span table size; a broken input buffer or an exception out of the engine
// is the failure, carried as its message.
struct Expansion {
  bool ok = false;
  std::vector<std::uint8_t> output;  // ok: the output buffer
  std::string failure;               // otherwise: what went wrong
};
Expansion expand(const std::uint8_t* input, std::size_t size);

}  // namespace host

extern "C" {

// Status of morvane_macros_bitfield.
enum : std::uint32_t {
  morvane_macros_ok = 0,       // *output holds the encoded expansion
  morvane_macros_failed = 1,   // *output holds the failure message (UTF-8), or is null
};

// Expands one invocation. The result buffer is allocated here and must be
// released with morvane_macros_free; it is null (and its size 0) only when
// even the failure message could not be allocated. Never throws.
std::uint32_t morvane_macros_bitfield(const std::uint8_t* input, std::size_t input_size,
                                      std::uint8_t** output, std::size_t* output_size) noexcept;

// Releases a buffer returned by morvane_macros_bitfield (null is allowed).
void morvane_macros_free(std::uint8_t* buffer, std::size_t size) noexcept;

}
