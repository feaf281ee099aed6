#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "internal/util/quote.hpp"

namespace fuzzing {

// Stops the fuzzer with `what` and the quoted `detail` unless `holds`; libFuzzer then keeps the
// input that broke the promise.
inline void Require(bool holds, std::string_view what, std::string_view detail = {}) {
  if (holds) return;
  const std::string quoted = util::Quote(detail);
  std::fprintf(stderr, "broken promise: %.*s\n  %s\n", static_cast<int>(what.size()), what.data(),
               quoted.c_str());
  std::abort();
}

inline std::string_view Text(const unsigned char* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzzing
