// drusk-control for tests: `drusk-control-rooted ROOT ARGS...` runs the entry code with every
// path of the board, and the run lock, placed under ROOT. DRUSK_LOCK_WAIT_SECONDS, when set,
// shortens how long a set command waits for another run, so that tests of the wait stay quick.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "internal/config/config.hpp"
#include "internal/startup/startup.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: drusk-control-rooted ROOT [ARGS...]\n", stderr);
    return 2;
  }
  const char* wait = std::getenv("DRUSK_LOCK_WAIT_SECONDS");
  const auto lockWait =
      wait != nullptr ? std::chrono::seconds(std::atoi(wait)) : startup::kLockWait;
  return startup::Run(config::DefaultConfig(argv[1]),
                      std::span(argv + 2, static_cast<std::size_t>(argc - 2)), lockWait);
}
