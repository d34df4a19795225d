// The macro on lexed bytes: the output is an expansion or exactly one
// compile error, the same on every run, and prints back into the same tokens;
// no exception escapes.
#include <cstddef>
#include <cstdint>

#include "checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::run_macro(data, size);
  return 0;
}
