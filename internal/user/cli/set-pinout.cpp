/*
 * Registers set-pinout, a writing command that hands its first argument unchanged to
 * Model->SetPinout. MinimumNArgs(1) guarantees that argument, and PinoutCandidates complete it.
 */
#include "internal/user/cli/cli.hpp"
#include "internal/user/cli/completion.hpp"
#include "internal/user/cli/handler.hpp"

namespace cli {

namespace {

std::expected<void, util::Error> run(const cmdline::Call& call) {
  ValueOrExit(call, Model->SetPinout(call.args[0]));
  return {};
}

cmdline::Command record{
    .use = "set-pinout [pinout]",
    .shortHelp = "Устанавливает pinout",
    .args = cmdline::MinimumNArgs(1),
    .run = run,
    .writes = true,
    .complete = AtPosition(0, PinoutCandidates),
};

}  // namespace

cmdline::Command& CmdSetPinout = record;

}  // namespace cli
