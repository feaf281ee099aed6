/*
 * Works out completion candidates for the word being typed. The words before it are resolved to a
 * command with Find; then that command's flags, its listed children or its own completer's values
 * are offered, and only those that begin with the typed word are kept. FormatCandidates turns the
 * result into the tab-separated lines that the completion scripts read.
 */
#include "internal/cmdline/candidates.hpp"

#include <algorithm>

#include "internal/cmdline/find.hpp"
#include "internal/cmdline/flags.hpp"

namespace cmdline {

namespace {

// The positional arguments among `args`, whatever flags stand between them.
std::vector<std::string> positionalWords(std::span<const std::string> args) {
  // Before the first "--", flag words are dropped; from it on every word is kept, dashes included.
  // Example: ["a", "-x", "--", "-y"] gives ["a", "-y"].
  std::vector<std::string> positional;
  bool afterDashes = false;
  for (const std::string& word : args) {
    const WordKind kind = KindOf(word);
    if (!afterDashes && kind == WordKind::endOfFlags) {
      afterDashes = true;
    } else if (afterDashes || kind != WordKind::flag) {
      positional.push_back(word);
    }
  }
  return positional;
}

std::vector<Candidate> flagCandidates(const Command& command) {
  std::vector<Candidate> candidates;
  for (const BoolFlag& flag : FlagsOf(command))
    candidates.push_back({"--" + flag.name, flag.usage});
  return candidates;
}

std::vector<Candidate> childCandidates(const Command& command) {
  std::vector<Candidate> candidates;
  for (const Command* child : command.ListedChildren()) {
    candidates.push_back({std::string(child->Name()), child->shortHelp});
  }
  return candidates;
}

std::vector<Candidate> startingWith(std::vector<Candidate> candidates, std::string_view typed) {
  // An empty typed word keeps every candidate, since every string starts with "".
  std::erase_if(candidates, [typed](const Candidate& c) { return !c.value.starts_with(typed); });
  return candidates;
}

// A tab or line break would split the script's lines; show them as blanks.
std::string oneLine(std::string_view text) {
  std::string line(text);
  std::replace_if(
      line.begin(), line.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  return line;
}

}  // namespace

std::vector<Candidate> CompletionCandidates(const Command& root,
                                            std::span<const std::string> words) {
  // The last word is the one being typed; with no words at all, Find sees none and stops at the
  // root, and the typed word is empty.
  const std::string typed = words.empty() ? "" : words.back();
  const auto before = words.empty() ? words : words.first(words.size() - 1);
  const Found found = Find(root, before);
  const Command& command = *found.command;
  // A command that takes every word as positional gets no candidates at all, its completer
  // included.
  if (command.disableFlagParsing) return {};
  // After a "--", a word that begins with a dash is a value, so it skips flag completion and falls
  // through to names or values.
  const bool flagsEnded = std::any_of(found.rest.begin(), found.rest.end(), [](const auto& word) {
    return KindOf(word) == WordKind::endOfFlags;
  });
  // A word being typed that can name nothing ("-", "--" or a flag begun) is completed as a flag.
  const bool typingFlag = !typed.empty() && KindOf(typed) != WordKind::name;
  if (typingFlag && !flagsEnded) return startingWith(flagCandidates(command), typed);
  const auto positional = positionalWords(found.rest);
  // Sub-command names are offered only while no positional word has been typed; after one, the
  // command's own completer takes over.
  if (command.HasListedChildren() && positional.empty()) {
    return startingWith(childCandidates(command), typed);
  }
  if (!command.complete) return {};
  // The completer sees positional words only, with flags removed, so "cmd -v a" gives it ["a"].
  return startingWith(command.complete(positional), typed);
}

std::string FormatCandidates(const std::vector<Candidate>& candidates) {
  std::string text;
  for (const Candidate& candidate : candidates) {
    text += oneLine(candidate.value);
    // A value without a description gets no tab, and the scripts then take the whole line as the
    // value.
    if (!candidate.description.empty()) {
      text += '\t';
      text += oneLine(candidate.description);
    }
    text += '\n';
  }
  return text;
}

}  // namespace cmdline
