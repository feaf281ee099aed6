#include "internal/helpers/overlays_parser.hpp"

#include <optional>
#include <string>
#include <utility>

#include "internal/util/ascii.hpp"

namespace helpers {

namespace {

constexpr std::string_view kGigahertz = "GHz";
constexpr std::string_view kProfilePrefix = "profile-ver";
constexpr std::string_view kI2CTokens[] = {"i2c1-fast-mode", "i2c2-fast-mode", "i2c3-fast-mode"};
constexpr std::size_t kNone = std::string_view::npos;

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

std::size_t endOfRun(std::string_view text, std::size_t pos, bool (*belongs)(char)) {
  while (pos < text.size() && belongs(text[pos])) ++pos;
  return pos;
}

bool isNonSpace(char c) {
  return !isSpace(c);
}

// \d+GHz: a run of digits can only match whole, since the byte after a shorter prefix of it is
// a digit and not the "G".
std::optional<Match> findFrequency(std::string_view text, std::size_t from) {
  for (std::size_t pos = from; pos < text.size();) {
    if (!util::IsAsciiDigit(text[pos])) {
      ++pos;
      continue;
    }
    const std::size_t digitsEnd = endOfRun(text, pos, util::IsAsciiDigit);
    if (text.substr(digitsEnd, kGigahertz.size()) == kGigahertz) {
      return Match{pos, digitsEnd + kGigahertz.size() - pos};
    }
    pos = digitsEnd;
  }
  return std::nullopt;
}

std::optional<Match> findProfile(std::string_view text, std::size_t from) {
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

std::optional<Match> findNonSpaceRun(std::string_view text, std::size_t from) {
  std::size_t pos = from;
  while (pos < text.size() && isSpace(text[pos])) ++pos;
  if (pos == text.size()) return std::nullopt;
  return Match{pos, endOfRun(text, pos, isNonSpace) - pos};
}

std::optional<Match> findNext(OverlaysPattern pattern, std::string_view text, std::size_t from) {
  switch (pattern) {
    case OverlaysPattern::maximumFrequency:
      return findFrequency(text, from);
    case OverlaysPattern::throttlingProfile:
      return findProfile(text, from);
    case OverlaysPattern::i2c1FastMode:
      return findLiteral(text, from, kI2CTokens[0]);
    case OverlaysPattern::i2c2FastMode:
      return findLiteral(text, from, kI2CTokens[1]);
    case OverlaysPattern::i2c3FastMode:
      return findLiteral(text, from, kI2CTokens[2]);
    case OverlaysPattern::interfaces:
      return findNonSpaceRun(text, from);
  }
  return std::nullopt;
}

// `text` without the bytes of `matches`; what stood on either side of a match is joined.
std::string withoutMatches(std::string_view text, const std::vector<Match>& matches) {
  std::string rest;
  rest.reserve(text.size());
  std::size_t kept = 0;
  for (const Match& match : matches) {
    rest.append(text.substr(kept, match.position - kept));
    kept = match.position + match.length;
  }
  rest.append(text.substr(kept));
  return rest;
}

// Deletes every match of `pattern` from `working`, again while the deletion joins new ones, and
// puts the text of the last one into `last`. Tells whether it deleted anything.
bool deleteAll(OverlaysPattern pattern, std::string& working, std::string& last) {
  bool deleted = false;
  for (auto matches = FindAll(pattern, working); !matches.empty();
       matches = FindAll(pattern, working)) {
    last = working.substr(matches.back().position, matches.back().length);
    working = withoutMatches(working, matches);
    deleted = true;
  }
  return deleted;
}

}  // namespace

std::string_view Notation(OverlaysPattern pattern) {
  switch (pattern) {
    case OverlaysPattern::maximumFrequency:
      return R"(\d+GHz)";
    case OverlaysPattern::throttlingProfile:
      return R"(profile-ver\S+)";
    case OverlaysPattern::i2c1FastMode:
      return kI2CTokens[0];
    case OverlaysPattern::i2c2FastMode:
      return kI2CTokens[1];
    case OverlaysPattern::i2c3FastMode:
      return kI2CTokens[2];
    case OverlaysPattern::interfaces:
      return R"(\S+)";
  }
  return "";
}

std::vector<Match> FindAll(OverlaysPattern pattern, std::string_view text) {
  std::vector<Match> matches;
  for (auto match = findNext(pattern, text, 0); match;
       match = findNext(pattern, text, match->position + match->length)) {
    matches.push_back(*match);
  }
  return matches;
}

std::expected<entity::Overlays, util::Error> ParseOverlays(std::string_view overlays) {
  entity::Overlays record;
  const std::pair<OverlaysPattern, std::string*> steps[] = {
      {OverlaysPattern::maximumFrequency, &record.MaximumFrequency},
      {OverlaysPattern::throttlingProfile, &record.ThrottlingProfile},
      {OverlaysPattern::i2c1FastMode, &record.I2CFastMode[0]},
      {OverlaysPattern::i2c2FastMode, &record.I2CFastMode[1]},
      {OverlaysPattern::i2c3FastMode, &record.I2CFastMode[2]},
  };
  std::string working(overlays);
  // A deletion joins what stood on either side of it, which can make a new token of an earlier
  // kind ("1GH" and "z" around "i2c1-fast-mode"). The steps repeat until no token of theirs is
  // left, so that the interfaces hold none and the composed line parses back to this record.
  for (bool deleted = true; deleted;) {
    deleted = false;
    for (const auto& [pattern, field] : steps) deleted |= deleteAll(pattern, working, *field);
  }
  for (const Match& match : FindAll(OverlaysPattern::interfaces, working)) {
    record.Interfaces.emplace_back(working.substr(match.position, match.length));
  }
  return record;
}

}  // namespace helpers
