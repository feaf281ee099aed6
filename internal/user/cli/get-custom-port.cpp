/*
 * Defines get-custom-port, which prints the interface of the port group numbered by its first
 * argument and completes that argument from the board's custom port groups.
 */
#include "internal/user/cli/cli.hpp"
#include "internal/user/cli/completion.hpp"
#include "internal/user/cli/handler.hpp"

namespace cli {

namespace {

std::expected<void, util::Error> run(const cmdline::Call& call) {
  // Only the first word is read, and one that is not an integer ends the run before the model is
  // called.
  const std::int64_t customPort = NumberOrExit("custom-port", call.args[0]);
  PrintValue(ValueOrExit(call, Model->GetCustomPort(customPort)));
  return {};
}

cmdline::Command record{
    .use = "get-custom-port [custom-port]",
    .shortHelp = "Выводит интерфейс, подключенный к данной группе портов",
    .args = cmdline::MinimumNArgs(1),
    .run = run,
    .complete = AtPosition(0, CustomPortCandidates),
};

}  // namespace

cmdline::Command& CmdGetCustomPort = record;

}  // namespace cli
