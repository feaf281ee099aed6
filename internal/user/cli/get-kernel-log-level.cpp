/*
 * Defines get-kernel-log-level, which takes no arguments and prints the model's kernel log level
 * in decimal, or ends the process with the command's failure message.
 */
#include "internal/user/cli/cli.hpp"
#include "internal/user/cli/handler.hpp"

namespace cli {

namespace {

std::expected<void, util::Error> run(const cmdline::Call& call) {
  PrintValue(ValueOrExit(call, Model->GetKernelLogLevel()));
  return {};
}

cmdline::Command record{
    .use = "get-kernel-log-level",
    .shortHelp = "Выводит уровень логирования ядра",
    .run = run,
};

}  // namespace

cmdline::Command& CmdGetKernelLogLevel = record;

}  // namespace cli
