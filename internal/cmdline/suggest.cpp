/*
 * Finds the children a mistyped command name may have meant, by byte edit distance and by prefix,
 * ignoring ASCII case.
 */
#include "internal/cmdline/suggest.hpp"

#include <algorithm>
#include <numeric>

namespace cmdline {

namespace {

constexpr std::size_t kMaxSuggestionDistance = 2;
constexpr std::string_view kHelpCommand = "help";

std::string toLower(std::string_view text) {
  std::string lower(text);
  // Only ASCII letters are lowered; other bytes are kept.
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

std::size_t EditDistance(std::string_view a, std::string_view b) {
  // One row of the classic table suffices: row[j] is the distance between a[0..i) and b[0..j).
  std::vector<std::size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), 0);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      // Equal bytes cost nothing over the diagonal; otherwise one more than a substitution,
      // deletion or insertion: "get" against "set" gives 1.
      row[j] = a[i - 1] == b[j - 1] ? diagonal : 1 + std::min({diagonal, above, row[j - 1]});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::vector<std::string> SuggestionsFor(const Command& parent, std::string_view typed) {
  const std::string lowerTyped = toLower(typed);
  std::vector<std::string> suggestions;
  for (const Command* child : parent.children) {
    if (child->hidden || child->Name() == kHelpCommand) continue;
    const std::string lowerName = toLower(child->Name());
    if (EditDistance(lowerTyped, lowerName) <= kMaxSuggestionDistance ||
        lowerName.starts_with(lowerTyped)) {
      suggestions.emplace_back(child->Name());
    }
  }
  return suggestions;
}

}  // namespace cmdline
