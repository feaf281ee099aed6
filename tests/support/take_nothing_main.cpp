// take-nothing [--output] PROGRAM [ARGS...]: runs PROGRAM with every write to a descriptor above
// standard error returning 0, as a device that takes nothing and reports no error; with --output,
// every write to standard output and standard error too. Exits with 77 where the system cannot
// filter system calls.
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "tests/support/zero_writes.hpp"

int main(int argc, char** argv) {
  const bool output = argc > 1 && std::string_view(argv[1]) == "--output";
  char** program = argv + (output ? 2 : 1);
  if (*program == nullptr) {
    std::fputs("usage: take-nothing [--output] PROGRAM [ARGS...]\n", stderr);
    return 2;
  }
  if (!testing_support::MakeWritesTakeNothing(output ? 1 : 3)) return 77;
  execv(*program, program);
  return 127;
}
