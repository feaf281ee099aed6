#pragma once

#include <string>
#include <string_view>

#include "internal/cmdline/command.hpp"

namespace cmdline {

// `text` as roff source that prints exactly `text`: backslashes and minus signs escaped, every
// character beyond ASCII as groff's \[uXXXX] (so the page needs no input encoding), and a line
// that would start with a control character made plain.
std::string Roff(std::string_view text);

// `text` in bold, then back to the regular font.
std::string ManBold(std::string_view text);

// `text` in italics, then back to the regular font.
std::string ManItalic(std::string_view text);

// The SYNOPSIS body for `root`: its command form and its help form.
std::string ManSynopsis(const Command& root);

// The COMMANDS body: one tagged paragraph per listed command, in the order help lists them, with
// the full use line (names bold, placeholders italic), its own flags and its short help; a
// command that only groups others is followed by theirs.
std::string ManCommands(const Command& root);

}  // namespace cmdline
