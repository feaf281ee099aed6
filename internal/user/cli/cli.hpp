#pragma once

#include <span>
#include <string>

#include "internal/cmdline/command.hpp"
#include "internal/user/cli/board_choices.hpp"
#include "internal/user/cli/model.hpp"

namespace cli {

// The settings model that every handler calls; assigned once by start-up before Start.
extern DruskControlModel* Model;

// What completion offers for the commands' arguments; assigned by start-up, null when completion
// has nothing to offer.
extern BoardChoices* Choices;

// The root command "drusk-control"; start-up registers the twelve commands below it.
extern cmdline::Command& RootCmd;

extern cmdline::Command& CmdGetPinout;
extern cmdline::Command& CmdSetPinout;
extern cmdline::Command& CmdGetCustomPort;
extern cmdline::Command& CmdSetCustomPort;
extern cmdline::Command& CmdGetConsole;
extern cmdline::Command& CmdSetConsole;
extern cmdline::Command& CmdGetBootMessage;
extern cmdline::Command& CmdSetBootMessage;
extern cmdline::Command& CmdGetKernelLogLevel;
extern cmdline::Command& CmdSetKernelLogLevel;
extern cmdline::Command& CmdGetI2CFastMode;
extern cmdline::Command& CmdSetI2CFastMode;

// Hangs the twelve commands below RootCmd in the order in which suggestions list them; a later
// call does nothing. Start-up and the documentation generator both call it, so help and
// documents show the same set.
void RegisterCommands();

// The exit status of a run whose command line the parser refused: a script that calls the tool
// wrongly must not carry on as if the change were made, nor take it for a failed operation (1).
inline constexpr int kUsageErrorStatus = 2;

// Runs RootCmd once against `args` (the words after the program name) and gives the exit status:
// 0, or kUsageErrorStatus when the parser refused the words. Output that could not be written to
// standard output ends the process with a fatal line.
int Start(std::span<const std::string> args);

// Whether Start would run a command that may change files for `args`: a set command whose help
// is not asked for and whose arguments pass the parser. Call it after RegisterCommands.
bool MayWrite(std::span<const std::string> args);

}  // namespace cli
