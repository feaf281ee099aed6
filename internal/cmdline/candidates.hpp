#pragma once

#include <span>
#include <string>
#include <vector>

#include "internal/cmdline/command.hpp"

namespace cmdline {

// What may stand in place of the last of `words` (the words after the program name; the last one
// is being typed and may be empty): flags, sub-command names or the command's own values, each
// beginning with what was typed.
std::vector<Candidate> CompletionCandidates(const Command& root,
                                            std::span<const std::string> words);

// The candidates one per line, the value and its description separated by a tab.
std::string FormatCandidates(const std::vector<Candidate>& candidates);

}  // namespace cmdline
