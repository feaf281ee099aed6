#pragma once

#include <expected>
#include <span>
#include <string>
#include <vector>

#include "internal/cmdline/command.hpp"
#include "internal/util/error.hpp"

namespace cmdline {

// The command's flags as help lists them: the help flag and its own, sorted by name.
std::vector<BoolFlag> FlagsOf(const Command& command);

// The words of a command line split into positional arguments and the flags that are on.
struct ParsedFlags {
  std::vector<std::string> positional;
  std::vector<std::string> on;

  bool On(std::string_view name) const;
};

// Reads `args` against the command's flags: flags may stand anywhere, "--" ends them, a lone "-"
// is positional, and a boolean flag may carry "=value". The error text is the parser's message.
std::expected<ParsedFlags, util::Error> ParseFlags(const Command& command,
                                                   std::span<const std::string> args);

// True for a word that the parser reads as a flag rather than a positional argument.
bool IsFlagWord(std::string_view word);

}  // namespace cmdline
