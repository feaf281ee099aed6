#pragma once

#include <span>
#include <string>
#include <vector>

#include "internal/cmdline/command.hpp"

namespace cmdline {

// The words that can name commands: those of kind `name` before "--".
std::vector<std::string> CommandWords(std::span<const std::string> args);

// The command that the leading command words name below `root`, and the arguments left for it.
struct Found {
  const Command* command;
  std::vector<std::string> rest;
};

// Follows command words down from `root` for as long as each names a child; flag words, wherever
// they stand, stay in `rest` for the command that is found.
Found Find(const Command& root, std::span<const std::string> args);

}  // namespace cmdline
