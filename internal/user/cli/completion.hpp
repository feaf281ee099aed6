#pragma once

#include <span>
#include <string>
#include <vector>

#include "internal/cmdline/command.hpp"

namespace cli {

// Completion candidates for the arguments of the commands, from the board's choices.
std::vector<cmdline::Candidate> PinoutCandidates();
std::vector<cmdline::Candidate> CustomPortCandidates();
std::vector<cmdline::Candidate> I2CBusCandidates();
std::vector<cmdline::Candidate> FastModeCandidates();
std::vector<cmdline::Candidate> LogLevelCandidates();

// A completer that offers `candidates()` for the argument at `position` (counted from 0) only.
template <typename Candidates>
cmdline::Completer AtPosition(std::size_t position, Candidates candidates) {
  return [position, candidates](std::span<const std::string> args) {
    return args.size() == position ? candidates() : std::vector<cmdline::Candidate>{};
  };
}

}  // namespace cli
