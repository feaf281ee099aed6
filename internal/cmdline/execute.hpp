#pragma once

#include <expected>
#include <span>
#include <string>

#include "internal/cmdline/command.hpp"
#include "internal/util/error.hpp"

namespace cmdline {

// Runs the command that `args` (the words after the program name) names below `root`, offering
// the `help` and `completion` commands and the hidden command that completion scripts call as
// well (they are added to `root` unless the words name one of its own commands). Help goes to
// `streams.out`; a usage error (words that name no command or topic, an unknown or malformed flag,
// arguments that the command's rule refuses) is printed to `streams.err` with the usage and also
// returned, so that the caller can tell it from a run.
std::expected<void, util::Error> Execute(Command& root, std::span<const std::string> args,
                                         Streams streams = {});

// The command whose handler Execute would run for `args` below `root` when that is one that
// writes; null when it is none, or Execute would show help or report a parser error instead.
// Runs nothing.
const Command* WritingCommandToRun(const Command& root, std::span<const std::string> args);

}  // namespace cmdline
