/*
 * Registers set-console, a writing command whose first argument goes unchanged to
 * Model->SetConsole; any words after it are not read.
 */
#include "internal/user/cli/cli.hpp"
#include "internal/user/cli/handler.hpp"

namespace cli {

namespace {

std::expected<void, util::Error> run(const cmdline::Call& call) {
  // MinimumNArgs(1) guarantees that args[0] exists.
  ValueOrExit(call, Model->SetConsole(call.args[0]));
  return {};
}

cmdline::Command record{
    .use = "set-console [console-type]",
    .shortHelp = "Устанавливает текущий консольный порт",
    .args = cmdline::MinimumNArgs(1),
    .run = run,
    .writes = true,
};

}  // namespace

cmdline::Command& CmdSetConsole = record;

}  // namespace cli
