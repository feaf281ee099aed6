/*
 * Defines set-boot-message, whose writes flag marks it as a command that may change files. It
 * hands its first argument, unparsed, to the model and prints nothing on success.
 */
#include "internal/user/cli/cli.hpp"
#include "internal/user/cli/handler.hpp"

namespace cli {

namespace {

std::expected<void, util::Error> run(const cmdline::Call& call) {
  // A model failure ends the process here with the command's failure message, so reaching the
  // return means the value was set.
  ValueOrExit(call, Model->SetBootMessage(call.args[0]));
  return {};
}

cmdline::Command record{
    .use = "set-boot-message [boot-message]",
    .shortHelp = "Устанавливает флаг, включен ли вывод сообщений загрузчика",
    .args = cmdline::MinimumNArgs(1),
    .run = run,
    .writes = true,
};

}  // namespace

cmdline::Command& CmdSetBootMessage = record;

}  // namespace cli
