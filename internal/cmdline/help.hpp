#pragma once

#include <string>

#include "internal/cmdline/command.hpp"

namespace cmdline {

// Whether a usage block ends with the command's flags.
enum class FlagsSection { shown, omitted };

// The usage block: the use line, the listed sub-commands, the flags and a closing hint.
std::string UsageText(const Command& command, FlagsSection flags = FlagsSection::shown);

// The command's long help, else its short help, then an empty line and the usage block.
std::string HelpText(const Command& command);

}  // namespace cmdline
