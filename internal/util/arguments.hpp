#pragma once

#include <span>

namespace util {

// The words of `argv` after the program name; none when the process was started without even a
// program name (argc 0).
std::span<char* const> ArgumentsAfterProgramName(int argc, char* const* argv);

}  // namespace util
