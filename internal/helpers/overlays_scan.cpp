// The whole-line scanner of the overlays patterns: what a regular-expression search for all
// matches of each would find.
#include <optional>

#include "internal/helpers/overlays_parser.hpp"
#include "internal/helpers/overlays_patterns.hpp"
#include "internal/util/ascii.hpp"

namespace helpers {

namespace {

using overlays::IsSpace;
using overlays::kGigahertz;
using overlays::kI2CFastModeTokens;
using overlays::kProfilePrefix;

constexpr std::size_t kNone = std::string_view::npos;

bool isNonSpace(char c) {
  return !IsSpace(c);
}

// Returns the first position from `pos` on whose byte does not belong, or the text's size when the
// run reaches the end; `pos` itself when its byte does not belong.
std::size_t endOfRun(std::string_view text, std::size_t pos, bool (*belongs)(char)) {
  while (pos < text.size() && belongs(text[pos])) ++pos;
  return pos;
}

// \d+GHz: a run of digits can only match whole, since the byte after a shorter prefix of it is
// a digit and not the "G".
std::optional<Match> findFrequency(std::string_view text, std::size_t from) {
  // A digit run is judged once and then skipped whole. For example, in "12x34GHz", the run "12"
  // ends at 2 with no "GHz" after it, so the search goes on at 2 and then at 3, where it yields
  // Match{3, 5}.
  for (std::size_t pos = from; pos < text.size();) {
    if (!util::IsAsciiDigit(text[pos])) {
      ++pos;
      continue;
    }
    const std::size_t digitsEnd = endOfRun(text, pos, util::IsAsciiDigit);
    // `digitsEnd` is at most the size, so `substr` never throws; at the end of the text it gives
    // an empty or short piece that fails the comparison.
    if (text.substr(digitsEnd, kGigahertz.size()) == kGigahertz) {
      return Match{pos, digitsEnd + kGigahertz.size() - pos};
    }
    pos = digitsEnd;
  }
  return std::nullopt;
}

std::optional<Match> findProfile(std::string_view text, std::size_t from) {
  // A prefix with no non-space byte right after it is not a match, and the search goes on with the
  // next occurrence. For example, in "profile-ver profile-verB", the first is skipped and
  // Match{12, 12} is found.
  for (std::size_t pos = text.find(kProfilePrefix, from); pos != kNone;
       pos = text.find(kProfilePrefix, pos + 1)) {
    const std::size_t prefixEnd = pos + kProfilePrefix.size();
    const std::size_t end = endOfRun(text, prefixEnd, isNonSpace);
    if (end > prefixEnd) return Match{pos, end - pos};
  }
  return std::nullopt;
}

std::optional<Match> findLiteral(std::string_view text, std::size_t from,
                                 std::string_view literal) {
  const std::size_t pos = text.find(literal, from);
  if (pos == kNone) return std::nullopt;
  return Match{pos, literal.size()};
}

// Skips the blanks before the next token, and finds nothing when only blanks remain.
std::optional<Match> findNonSpaceRun(std::string_view text, std::size_t from) {
  std::size_t pos = from;
  while (pos < text.size() && IsSpace(text[pos])) ++pos;
  if (pos == text.size()) return std::nullopt;
  return Match{pos, endOfRun(text, pos, isNonSpace) - pos};
}

// Dispatches to the scanner for the pattern, and each scanner returns the leftmost match that
// starts at or after `from`.
std::optional<Match> findNext(OverlaysPattern pattern, std::string_view text, std::size_t from) {
  switch (pattern) {
    case OverlaysPattern::maximumFrequency:
      return findFrequency(text, from);
    case OverlaysPattern::throttlingProfile:
      return findProfile(text, from);
    case OverlaysPattern::i2c1FastMode:
      return findLiteral(text, from, kI2CFastModeTokens[0]);
    case OverlaysPattern::i2c2FastMode:
      return findLiteral(text, from, kI2CFastModeTokens[1]);
    case OverlaysPattern::i2c3FastMode:
      return findLiteral(text, from, kI2CFastModeTokens[2]);
    case OverlaysPattern::interfaces:
      return findNonSpaceRun(text, from);
  }
  // Reached only by a value outside the six enumerators.
  return std::nullopt;
}

}  // namespace

std::string_view Notation(OverlaysPattern pattern) {
  switch (pattern) {
    case OverlaysPattern::maximumFrequency:
      return R"(\d+GHz)";
    case OverlaysPattern::throttlingProfile:
      return R"(profile-ver\S+)";
    case OverlaysPattern::i2c1FastMode:
      return kI2CFastModeTokens[0];
    case OverlaysPattern::i2c2FastMode:
      return kI2CFastModeTokens[1];
    case OverlaysPattern::i2c3FastMode:
      return kI2CFastModeTokens[2];
    case OverlaysPattern::interfaces:
      return R"(\S+)";
  }
  return "";
}

std::vector<Match> FindAll(OverlaysPattern pattern, std::string_view text) {
  std::vector<Match> matches;
  // Each search resumes right behind the previous match, so matches never overlap. For example,
  // \S+ on "a bc" gives {0,1} and then {2,2}.
  for (auto match = findNext(pattern, text, 0); match;
       match = findNext(pattern, text, match->position + match->length)) {
    matches.push_back(*match);
  }
  return matches;
}

}  // namespace helpers
