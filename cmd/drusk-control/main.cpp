#include <span>

#include "internal/config/config.hpp"
#include "internal/startup/startup.hpp"

int main(int argc, char** argv) {
  return startup::Run(config::DefaultConfig(),
                      std::span(argv + 1, static_cast<std::size_t>(argc - 1)));
}
