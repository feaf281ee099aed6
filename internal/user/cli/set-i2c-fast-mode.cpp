/*
 * Registers set-i2c-fast-mode, a writing command: NumberOrExit reads the first argument,
 * FlagOrExit reads the second, and both go to Model->SetI2CFastMode.
 */
#include "internal/user/cli/cli.hpp"
#include "internal/user/cli/completion.hpp"
#include "internal/user/cli/handler.hpp"

namespace cli {

namespace {

std::expected<void, util::Error> run(const cmdline::Call& call) {
  const std::int64_t i2cOrder = NumberOrExit("i2c-order", call.args[0]);
  const bool fastMode = FlagOrExit("fast-mode", call.args[1]);
  ValueOrExit(call, Model->SetI2CFastMode(i2cOrder, fastMode));
  return {};
}

cmdline::Command record{
    .use = "set-i2c-fast-mode [i2c-order] [fast-mode]",
    .shortHelp = "Включает или отключает быстрый режим I2C",
    .args = cmdline::MinimumNArgs(2),
    .run = run,
    .writes = true,
    .complete =
        [](std::span<const std::string> args) {
          // args holds the words already given. With none, the first position is completed from
          // I2CBusCandidates; with one, from FastModeCandidates; from two on, nothing is offered.
          if (args.empty()) return I2CBusCandidates();
          return args.size() == 1 ? FastModeCandidates() : std::vector<cmdline::Candidate>{};
        },
};

}  // namespace

cmdline::Command& CmdSetI2CFastMode = record;

}  // namespace cli
