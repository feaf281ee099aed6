/*
 * Defines get-console, which takes no arguments and prints the model's console port on its own
 * line, or ends the process with the command's failure message.
 */
#include "internal/user/cli/cli.hpp"
#include "internal/user/cli/handler.hpp"

namespace cli {

namespace {

std::expected<void, util::Error> run(const cmdline::Call& call) {
  PrintValue(ValueOrExit(call, Model->GetConsole()));
  return {};
}

cmdline::Command record{
    .use = "get-console",
    .shortHelp = "Выводит текущий консольный порт",
    .run = run,
};

}  // namespace

cmdline::Command& CmdGetConsole = record;

}  // namespace cli
