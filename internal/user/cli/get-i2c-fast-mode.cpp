/*
 * Defines get-i2c-fast-mode, which prints "true" or "false" for the I2C bus numbered by its first
 * argument and completes that argument from the board's buses.
 */
#include "internal/user/cli/cli.hpp"
#include "internal/user/cli/completion.hpp"
#include "internal/user/cli/handler.hpp"

namespace cli {

namespace {

std::expected<void, util::Error> run(const cmdline::Call& call) {
  // A word that is not an integer ends the run here, before the model is called.
  const std::int64_t i2cOrder = NumberOrExit("i2c-order", call.args[0]);
  PrintValue(ValueOrExit(call, Model->GetI2CFastMode(i2cOrder)));
  return {};
}

cmdline::Command record{
    .use = "get-i2c-fast-mode [i2c-order]",
    .shortHelp = "Выводит, включен ли быстрый режим I2C",
    .args = cmdline::MinimumNArgs(1),
    .run = run,
    .complete = AtPosition(0, I2CBusCandidates),
};

}  // namespace

cmdline::Command& CmdGetI2CFastMode = record;

}  // namespace cli
