#include "internal/user/cli/cli.hpp"
#include "internal/user/cli/handler.hpp"

namespace cli {

namespace {

void run(const cmdline::Call& call) {
  ValueOrExit(call, Model->SetConsole(call.args[0]));
}

cmdline::Command record{
    .use = "set-console [console-type]",
    .shortHelp = "Устанавливает текущий консольный порт",
    .args = cmdline::MinimumNArgs(1),
    .run = run,
};

}  // namespace

cmdline::Command& CmdSetConsole = record;

}  // namespace cli
