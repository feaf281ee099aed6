/*
 * Builds the completion candidates that the commands' completers offer. The pin-out, custom-port
 * and I2C lists read the board's choices through the shared Choices pointer and are empty while it
 * is null. They are numbered from 1 by numbered, so the offered word is the number a command takes
 * and the description shows what that number selects.
 */
#include "internal/user/cli/completion.hpp"

#include <array>

#include "internal/user/cli/cli.hpp"

namespace cli {

namespace {

// Pairs each description with its 1-based position as the word to complete: {"a", "b"} gives ("1",
// "a") and ("2", "b").
std::vector<cmdline::Candidate> numbered(const std::vector<std::string>& descriptions) {
  std::vector<cmdline::Candidate> candidates;
  for (std::size_t i = 0; i < descriptions.size(); ++i) {
    candidates.push_back({std::to_string(i + 1), descriptions[i]});
  }
  return candidates;
}

}  // namespace

std::vector<cmdline::Candidate> PinoutCandidates() {
  if (Choices == nullptr) return {};
  auto candidates = numbered(Choices->Pinouts());
  // "custom" is offered after the numbered pin-outs and is described by the interfaces it selects.
  candidates.push_back({"custom", Choices->CustomPinout()});
  return candidates;
}

std::vector<cmdline::Candidate> CustomPortCandidates() {
  if (Choices == nullptr) return {};
  std::vector<std::string> interfaces = Choices->CustomPorts();
  for (auto& interface : interfaces) {
    // A group with no interface gets a readable description instead of an empty one.
    if (interface.empty()) interface = "интерфейс не подключен";
  }
  return numbered(interfaces);
}

std::vector<cmdline::Candidate> I2CBusCandidates() {
  if (Choices == nullptr) return {};
  std::vector<std::string> states;
  for (const bool fastMode : Choices->I2CBuses()) {
    states.emplace_back(fastMode ? "быстрый режим включен" : "быстрый режим выключен");
  }
  return numbered(states);
}

std::vector<cmdline::Candidate> FastModeCandidates() {
  return {{"true", "включить быстрый режим"}, {"false", "выключить быстрый режим"}};
}

std::vector<cmdline::Candidate> LogLevelCandidates() {
  // The index is the level number, so candidate "0" is described as KERN_EMERG and "7" as
  // KERN_DEBUG.
  constexpr std::array<const char*, 8> kLevels = {"KERN_EMERG", "KERN_ALERT",   "KERN_CRIT",
                                                  "KERN_ERR",   "KERN_WARNING", "KERN_NOTICE",
                                                  "KERN_INFO",  "KERN_DEBUG"};
  std::vector<cmdline::Candidate> candidates;
  for (std::size_t level = 0; level < kLevels.size(); ++level) {
    candidates.push_back({std::to_string(level), kLevels[level]});
  }
  return candidates;
}

}  // namespace cli
