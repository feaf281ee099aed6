/*
 * Registers set-custom-port, a writing command. NumberOrExit reads the first argument as a number,
 * and that number goes with the unchanged second argument to Model->SetCustomPort. Completion
 * covers only the first position.
 */
#include "internal/user/cli/cli.hpp"
#include "internal/user/cli/completion.hpp"
#include "internal/user/cli/handler.hpp"

namespace cli {

namespace {

std::expected<void, util::Error> run(const cmdline::Call& call) {
  // MinimumNArgs(2) guarantees both indexes read here.
  const std::int64_t customPort = NumberOrExit("customPort", call.args[0]);
  ValueOrExit(call, Model->SetCustomPort(customPort, call.args[1]));
  return {};
}

cmdline::Command record{
    .use = "set-custom-port [customPort] [interface]",
    .shortHelp = "Устанавливает интерфейс для данной группы портов",
    .args = cmdline::MinimumNArgs(2),
    .run = run,
    .writes = true,
    .complete = AtPosition(0, CustomPortCandidates),
};

}  // namespace

cmdline::Command& CmdSetCustomPort = record;

}  // namespace cli
