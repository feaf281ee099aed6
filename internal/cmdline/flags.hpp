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

// What one word of a command line is to the parser.
enum class WordKind {
  flag,        // "-" and more, such as "-h" or "--help=false"
  endOfFlags,  // "--": every later word is a positional argument
  argument,    // "" or "-": only ever a positional argument, never a command's name
  name,        // any other word: a command's name where one may stand, else an argument
};

// The kind of `word`; the one rule behind finding commands, parsing flags and completing.
WordKind KindOf(std::string_view word);

}  // namespace cmdline
