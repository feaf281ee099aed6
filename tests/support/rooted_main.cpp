// drusk-control for tests: `drusk-control-rooted ROOT ARGS...` runs the entry code with every
// path of the board placed under ROOT.
#include <cstdio>
#include <span>

#include "internal/config/config.hpp"
#include "internal/startup/startup.hpp"
#include "internal/util/fatal.hpp"

int main(int argc, char** argv) {
  util::FailOnAllocationFailure();
  if (argc < 2) {
    std::fputs("usage: drusk-control-rooted ROOT [ARGS...]\n", stderr);
    return 2;
  }
  return startup::Run(config::DefaultConfig(argv[1]),
                      std::span(argv + 2, static_cast<std::size_t>(argc - 2)));
}
