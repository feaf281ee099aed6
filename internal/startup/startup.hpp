#pragma once

#include <span>

#include "internal/config/config.hpp"

namespace startup {

// Waits for any other run to end, then loads the board's files from the paths of `cfg`, builds the
// stores and the model, registers the commands and runs the one that `args` (the arguments after
// the program name) names. Returns the exit status 0; a fatal failure ends the process with
// status 1 before it returns.
int Run(const config::Config& cfg, std::span<char* const> args);

}  // namespace startup
