/*
 * Defines get-pinout, which takes no arguments and prints the enabled pin-out on its own line, or
 * ends the process with the command's failure message.
 */
#include "internal/user/cli/cli.hpp"
#include "internal/user/cli/handler.hpp"

namespace cli {

namespace {

std::expected<void, util::Error> run(const cmdline::Call& call) {
  PrintValue(ValueOrExit(call, Model->GetPinout()));
  return {};
}

cmdline::Command record{
    .use = "get-pinout",
    .shortHelp = "Выводит текущую включенную распиновку",
    .run = run,
};

}  // namespace

cmdline::Command& CmdGetPinout = record;

}  // namespace cli
