#include "internal/cmdline/execute.hpp"

#include "internal/cmdline/builtin_commands.hpp"
#include "internal/cmdline/find.hpp"
#include "internal/cmdline/flags.hpp"
#include "internal/cmdline/help.hpp"
#include "internal/cmdline/suggest.hpp"
#include "internal/util/quote.hpp"

namespace cmdline {

namespace {

using util::Error;

std::expected<void, Error> unknownCommand(const Command& root, const std::string& typed,
                                          Streams streams) {
  std::string message =
      "unknown command " + util::Quote(typed) + " for " + util::Quote(root.CommandPath());
  const auto suggestions = SuggestionsFor(root, typed);
  if (!suggestions.empty()) {
    message += "\n\nDid you mean this?\n";
    for (const auto& suggestion : suggestions) message += "\t" + suggestion + "\n";
  }
  Write(streams.err, "Error: " + message + "\n");
  Write(streams.err, "Run '" + root.CommandPath() + " --help' for usage.\n");
  return util::Fail(message);
}

std::expected<void, Error> usageError(const Command& command, const Error& error, Streams streams) {
  Write(streams.err, "Error: " + error.text + "\n" + UsageText(command) + "\n");
  return std::unexpected(error);
}

// What the parser does with a command and the words left for it: show its help, report a usage
// error, or run its handler with the flags read.
struct Decision {
  std::expected<ParsedFlags, Error> parsed;
  bool showHelp = false;
};

Decision decide(const Command& command, std::span<const std::string> rest) {
  Decision decision{ParseFlags(command, rest)};
  if (!decision.parsed) return decision;
  if (decision.parsed->On("help") || !command.run) {
    decision.showHelp = true;
  } else if (command.args) {
    if (auto valid = command.args(command, decision.parsed->positional); !valid) {
      decision.parsed = std::unexpected(valid.error());
    }
  }
  return decision;
}

}  // namespace

std::expected<void, Error> Execute(Command& root, std::span<const std::string> args,
                                   Streams streams) {
  Found found = Find(root, args);
  // The built-in commands hang below the root alone, so they can only change what is found when
  // the words name none of the root's own commands; a run of one of those never builds them.
  if (found.command->parent == nullptr) {
    AddBuiltinCommands(root);
    found = Find(root, args);
  }
  const Command& command = *found.command;
  if (command.parent == nullptr) {
    const auto leftover = CommandWords(found.rest);
    if (!leftover.empty()) return unknownCommand(root, leftover.front(), streams);
  }
  const Decision decision = decide(command, found.rest);
  if (decision.showHelp) {
    Write(streams.out, HelpText(command));
    return {};
  }
  if (!decision.parsed) return usageError(command, decision.parsed.error(), streams);
  return command.run(Call{command, decision.parsed->positional, decision.parsed->on, streams});
}

const Command* WritingCommandToRun(const Command& root, std::span<const std::string> args) {
  // Execute adds its own commands only when the words name none of the root's, and none of them
  // writes; the root itself runs nothing.
  const Found found = Find(root, args);
  if (!found.command->writes) return nullptr;
  const Decision decision = decide(*found.command, found.rest);
  return decision.showHelp || !decision.parsed ? nullptr : found.command;
}

}  // namespace cmdline
