// take-nothing PROGRAM [ARGS...]: runs PROGRAM with every write to a descriptor above standard
// error returning 0, as a device that takes nothing and reports no error. Exits with 77 where the
// system cannot filter system calls.
#include <unistd.h>

#include <cstdio>

#include "tests/support/zero_writes.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: take-nothing PROGRAM [ARGS...]\n", stderr);
    return 2;
  }
  if (!testing_support::MakeWritesTakeNothing()) return 77;
  execv(argv[1], argv + 1);
  return 127;
}
