#pragma once

#include <cstdio>
#include <expected>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "internal/util/error.hpp"

namespace cmdline {

struct Command;

// Where a run writes: help and scripts go to `out`, parser errors to `err`.
struct Streams {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
};

// What a handler receives: its command, the positional arguments and the flags that are on.
struct Call {
  const Command& command;
  std::span<const std::string> args;
  std::span<const std::string> flagsOn;
  Streams streams;

  bool Flag(std::string_view name) const;
};

// One completion candidate and the text that explains it.
struct Candidate {
  std::string value;
  std::string description;
};

// Runs a command. An error says that the words were not for it (a usage error), which the handler
// has already reported on the call's error stream; it is returned as the parser's own are.
using Handler = std::function<std::expected<void, util::Error>(const Call&)>;
// Checks the positional arguments before the handler runs; the error's text is shown to the user.
using ArgsRule =
    std::function<std::expected<void, util::Error>(const Command&, std::span<const std::string>)>;
// Candidates for the next positional argument, given those already typed.
using Completer = std::function<std::vector<Candidate>(std::span<const std::string> args)>;

// A boolean flag besides the help flag that every command has.
struct BoolFlag {
  std::string name;
  char shorthand = 0;
  std::string usage;
};

// A command record: what help shows and what runs. Commands without a handler show their help.
struct Command {
  std::string use{};  // the name, then a placeholder per expected argument
  std::string shortHelp{};
  std::string longHelp{};
  ArgsRule args{};
  Handler run{};
  bool writes = false;  // its handler may change files
  Completer complete{};
  std::vector<BoolFlag> flags{};
  bool hidden = false;
  bool disableFlagParsing = false;  // every word is a positional argument

  Command* parent = nullptr;
  std::vector<Command*> children{};                       // in registration order
  std::vector<std::unique_ptr<Command>> ownedChildren{};  // children that the parser itself added

  // The first word of the use line.
  std::string_view Name() const;
  // The names from the root down to this command, separated by blanks.
  std::string CommandPath() const;
  const Command& Root() const;
  // The child of exactly this name, hidden ones included.
  const Command* FindChild(std::string_view name) const;
  // The children that help lists (all but hidden ones), sorted by name.
  std::vector<const Command*> ListedChildren() const;
  bool HasListedChildren() const;
};

// Hangs `children` below `parent`, in this order.
void AddCommands(Command& parent, std::initializer_list<Command*> children);

ArgsRule MinimumNArgs(int count);
ArgsRule NoArgs();

// Leaves a failed write in the stream's error state (ferror), for the caller to check.
void Write(std::FILE* stream, std::string_view text);

}  // namespace cmdline
