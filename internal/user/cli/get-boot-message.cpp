/*
 * Defines get-boot-message, which takes no arguments and prints the model's boot message flag on
 * its own line, or ends the process with the command's failure message.
 */
#include "internal/user/cli/cli.hpp"
#include "internal/user/cli/handler.hpp"

namespace cli {

namespace {

std::expected<void, util::Error> run(const cmdline::Call& call) {
  PrintValue(ValueOrExit(call, Model->GetBootMessage()));
  return {};
}

cmdline::Command record{
    .use = "get-boot-message",
    .shortHelp = "Выводит флаг, включен ли вывод сообщений загрузчика",
    .run = run,
};

}  // namespace

cmdline::Command& CmdGetBootMessage = record;

}  // namespace cli
