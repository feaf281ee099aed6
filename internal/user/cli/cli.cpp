#include "internal/user/cli/cli.hpp"

#include "internal/cmdline/execute.hpp"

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

void Start(std::span<const std::string> args) {
  (void)cmdline::Execute(RootCmd, args);
}

bool MayWrite(std::span<const std::string> args) {
  return cmdline::WritingCommandToRun(RootCmd, args) != nullptr;
}

}  // namespace cli
