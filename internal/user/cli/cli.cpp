#include "internal/user/cli/cli.hpp"

#include "internal/cmdline/execute.hpp"
#include "internal/user/cli/handler.hpp"

namespace cli {

namespace {

cmdline::Command root{.use = "drusk-control"};

}  // namespace

DruskControlModel* Model = nullptr;
BoardChoices* Choices = nullptr;

cmdline::Command& RootCmd = root;

void RegisterCommands() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  cmdline::AddCommands(
      RootCmd, {&CmdGetPinout, &CmdSetPinout, &CmdGetCustomPort, &CmdSetCustomPort, &CmdGetConsole,
                &CmdSetConsole, &CmdGetBootMessage, &CmdSetBootMessage, &CmdGetKernelLogLevel,
                &CmdSetKernelLogLevel, &CmdGetI2CFastMode, &CmdSetI2CFastMode});
}

// Help and completion scripts are output as much as a value is: a packaging step that writes a
// script to a full disk must not get a truncated one and success.
int Start(std::span<const std::string> args) {
  const auto ran = cmdline::Execute(RootCmd, args);
  FlushOutputOrExit("Ошибка при выводе:");
  return ran ? 0 : kUsageErrorStatus;
}

bool MayWrite(std::span<const std::string> args) {
  return cmdline::WritingCommandToRun(RootCmd, args) != nullptr;
}

}  // namespace cli
