/*
 * Resolves the command a command line names: Find walks the words that CommandWords picks down
 * from the root, dropping each matched name from the arguments it leaves.
 */
#include "internal/cmdline/find.hpp"

#include <algorithm>

#include "internal/cmdline/flags.hpp"

namespace cmdline {

std::vector<std::string> CommandWords(std::span<const std::string> args) {
  std::vector<std::string> words;
  for (const std::string& word : args) {
    const WordKind kind = KindOf(word);
    if (kind == WordKind::endOfFlags) break;
    if (kind == WordKind::name) words.push_back(word);
  }
  return words;
}

Found Find(const Command& root, std::span<const std::string> args) {
  Found found{&root, {args.begin(), args.end()}};
  for (;;) {
    const std::vector<std::string> words = CommandWords(found.rest);
    if (words.empty() || found.command->disableFlagParsing) return found;
    const Command* child = found.command->FindChild(words.front());
    if (child == nullptr) return found;
    // Removes only that name, since no earlier word can equal it: {"-v","board","x"} with a child
    // board leaves {"-v","x"}.
    found.rest.erase(std::find(found.rest.begin(), found.rest.end(), words.front()));
    found.command = child;
  }
}

}  // namespace cmdline
