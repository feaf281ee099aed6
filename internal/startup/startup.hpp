#pragma once

#include <chrono>
#include <span>

#include "internal/config/config.hpp"

namespace startup {

// How long a set command waits for another run to end before it gives up.
inline constexpr std::chrono::seconds kLockWait{60};
// How long any other run waits for a set command to end before it reads the files all the same.
inline constexpr std::chrono::seconds kReadWait{5};

// Loads the board's files from the paths of `cfg`, builds the stores and the model, registers the
// commands and runs the one that `args` (the arguments after the program name) names. A command
// that may change files first waits, for at most `lockWait`, until no other run is going on; any
// other run waits, silently and for at most the shorter of `lockWait` and kReadWait, until no
// command that may change files is going on. Returns the exit status 0; a fatal failure ends the
// process with status 1 before it returns.
int Run(const config::Config& cfg, std::span<char* const> args,
        std::chrono::seconds lockWait = kLockWait);

}  // namespace startup
