#include "internal/config/config.hpp"
#include "internal/startup/startup.hpp"
#include "internal/util/arguments.hpp"
#include "internal/util/fatal.hpp"

int main(int argc, char** argv) {
  util::FailOnAllocationFailure();
  return startup::Run(config::DefaultConfig(), util::ArgumentsAfterProgramName(argc, argv));
}
