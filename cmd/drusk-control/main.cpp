/*
 * Hands startup the default configuration and the words after the program name.
 */
#include "internal/config/config.hpp"
#include "internal/startup/startup.hpp"
#include "internal/util/arguments.hpp"

int main(int argc, char** argv) {
  return startup::Run(config::DefaultConfig(), util::ArgumentsAfterProgramName(argc, argv));
}
