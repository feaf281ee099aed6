#include "internal/util/arguments.hpp"

#include <cstddef>

namespace util {

std::span<char* const> ArgumentsAfterProgramName(int argc, char* const* argv) {
  // An execve with an empty argument list gives argc 0 on kernels before 5.18.
  if (argc < 1 || argv == nullptr) return {};
  return std::span(argv + 1, static_cast<std::size_t>(argc - 1));
}

}  // namespace util
