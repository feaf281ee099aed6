#pragma once

#include "internal/cmdline/command.hpp"

namespace cmdline {

// Adds, once, the commands that every program gets below `root`: `help`, `completion` with its
// four shells, and the hidden command that completion scripts call.
void AddBuiltinCommands(Command& root);

}  // namespace cmdline
