#pragma once

#include <string>
#include <string_view>

namespace cmdline {

// The hidden command through which the scripts ask the program for candidates.
inline constexpr std::string_view kCompleteCommand = "__complete";

// Whether a script shows each candidate's description where the shell can.
enum class Descriptions { shown, hidden };

// Completion scripts for the program named `program`; each completes by calling
// `program __complete WORDS... CURRENT` and reading "value<TAB>description" lines.
std::string BashScript(std::string_view program);
std::string ZshScript(std::string_view program, Descriptions descriptions);
std::string FishScript(std::string_view program, Descriptions descriptions);
std::string PowerShellScript(std::string_view program, Descriptions descriptions);

}  // namespace cmdline
