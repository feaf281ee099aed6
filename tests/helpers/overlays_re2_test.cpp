// Holds the hand-written overlays scanner to the regular-expression notation it stands for, by
// running RE2 on the same lines.
#include <re2/re2.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "internal/helpers/overlays_parser.hpp"
#include "internal/util/quote.hpp"
#include "tests/helpers/overlays_lines.hpp"

namespace {

using entity::Overlays;
using helpers::Match;
using helpers::OverlaysPattern;

constexpr std::array<OverlaysPattern, 6> kPatterns = {
    OverlaysPattern::maximumFrequency, OverlaysPattern::throttlingProfile,
    OverlaysPattern::i2c1FastMode,     OverlaysPattern::i2c2FastMode,
    OverlaysPattern::i2c3FastMode,     OverlaysPattern::interfaces,
};

// RE2's view of one pattern: every byte is one character (Latin-1), so bytes that are not UTF-8
// count singly, as the notation says; compile errors are reported by ok(), not logged.
class Re2Pattern {
 public:
  explicit Re2Pattern(std::string_view notation) : re_(Compile(notation)) {}

  bool ok() const { return re_->ok(); }
  const std::string& error() const { return re_->error(); }
  const RE2& re() const { return *re_; }

  // Every match, leftmost first, each search going on right behind the previous match.
  std::vector<Match> FindAll(std::string_view text) const {
    std::vector<Match> matches;
    const re2::StringPiece input(text.data(), text.size());
    re2::StringPiece found;
    for (std::size_t pos = 0;
         re_->Match(input, pos, text.size(), RE2::UNANCHORED, &found, 1) && !found.empty();
         pos = matches.back().position + matches.back().length) {
      matches.push_back({static_cast<std::size_t>(found.data() - text.data()), found.size()});
    }
    return matches;
  }

 private:
  static std::unique_ptr<RE2> Compile(std::string_view notation) {
    RE2::Options options;
    options.set_encoding(RE2::Options::EncodingLatin1);
    options.set_log_errors(false);
    return std::make_unique<RE2>(re2::StringPiece(notation.data(), notation.size()), options);
  }

  std::unique_ptr<RE2> re_;
};

// The six patterns, compiled once; kPatterns lists them in the order of their enumeration.
const Re2Pattern& Compiled(OverlaysPattern pattern) {
  static const std::vector<Re2Pattern> compiled = [] {
    std::vector<Re2Pattern> all;
    for (const OverlaysPattern each : kPatterns) all.emplace_back(helpers::Notation(each));
    return all;
  }();
  return compiled[static_cast<std::size_t>(pattern)];
}

std::string TextOf(std::string_view text, const Match& match) {
  return std::string(text.substr(match.position, match.length));
}

// Deletes every match from `working` and gives the last one's text, or "".
std::string TakeLast(OverlaysPattern pattern, std::string& working) {
  const auto matches = Compiled(pattern).FindAll(working);
  const std::string last = matches.empty() ? "" : TextOf(working, matches.back());
  RE2::GlobalReplace(&working, Compiled(pattern).re(), "");
  return last;
}

// Deletes every match of the I2C token from `working`, again while deleting joins new ones;
// sets `field` to the token when it deleted any. Tells whether it did.
bool TakeI2C(OverlaysPattern pattern, std::string& working, std::string& field) {
  const RE2& re = Compiled(pattern).re();
  bool deleted = false;
  while (RE2::PartialMatch(working, re)) {
    field = helpers::Notation(pattern);
    RE2::GlobalReplace(&working, re, "");
    deleted = true;
  }
  return deleted;
}

// Deletes every match of `pattern`, again while deleting joins new ones; the last match of the
// last deletion goes into `field`. Tells whether it deleted anything.
bool TakeAll(OverlaysPattern pattern, std::string& working, std::string& field) {
  bool deleted = false;
  for (std::string last = TakeLast(pattern, working); !last.empty();
       last = TakeLast(pattern, working)) {
    field = last;
    deleted = true;
  }
  return deleted;
}

// The parsing steps, done with RE2: frequency, profile and the three I2C tokens, repeated until
// none is left, then interfaces.
Overlays ParseWithRe2(std::string_view line) {
  Overlays record;
  std::string working(line);
  const OverlaysPattern i2c[] = {OverlaysPattern::i2c1FastMode, OverlaysPattern::i2c2FastMode,
                                 OverlaysPattern::i2c3FastMode};
  for (bool deleted = true; deleted;) {
    deleted = TakeAll(OverlaysPattern::maximumFrequency, working, record.MaximumFrequency);
    deleted |= TakeAll(OverlaysPattern::throttlingProfile, working, record.ThrottlingProfile);
    for (std::size_t bus = 0; bus < 3; ++bus)
      deleted |= TakeI2C(i2c[bus], working, record.I2CFastMode[bus]);
  }
  for (const Match& match : Compiled(OverlaysPattern::interfaces).FindAll(working)) {
    record.Interfaces.push_back(TextOf(working, match));
  }
  return record;
}

std::string Describe(const std::vector<Match>& matches) {
  std::string out;
  for (const Match& m : matches)
    out += std::to_string(m.position) + "+" + std::to_string(m.length) + " ";
  return out;
}

std::string Describe(const Overlays& record) {
  return util::Quote(record.MaximumFrequency) + " " + util::Quote(record.ThrottlingProfile) + " " +
         util::QuoteList(record.Interfaces) + " " + util::QuoteList(record.I2CFastMode);
}

// Lines of pieces of every kind, then lines of nested joins.
std::vector<std::string> GenerateCorpus() {
  std::vector<std::string> lines = overlays_lines::PieceLines(20000);
  for (std::string& line : overlays_lines::NestedLines(5000)) lines.push_back(std::move(line));
  return lines;
}

const std::vector<std::string>& Corpus() {
  static const std::vector<std::string> corpus = GenerateCorpus();
  return corpus;
}

TEST(OverlaysNotation, EveryPatternCompilesInRe2) {
  for (const OverlaysPattern pattern : kPatterns) {
    EXPECT_TRUE(Compiled(pattern).ok())
        << helpers::Notation(pattern) << ": " << Compiled(pattern).error();
  }
}

TEST(OverlaysNotation, FindAllAgreesWithRe2) {
  for (const OverlaysPattern pattern : kPatterns) {
    ASSERT_TRUE(Compiled(pattern).ok());
    int mismatches = 0;
    for (const std::string& line : Corpus()) {
      const auto scanned = helpers::FindAll(pattern, line);
      const auto expected = Compiled(pattern).FindAll(line);
      if (scanned == expected) continue;
      ADD_FAILURE() << helpers::Notation(pattern) << " on " << util::Quote(line)
                    << "\n  scanner: " << Describe(scanned)
                    << "\n  RE2:     " << Describe(expected);
      if (++mismatches == 5) break;
    }
  }
}

TEST(OverlaysNotation, ParseOverlaysAgreesWithRe2Reference) {
  for (const OverlaysPattern pattern : kPatterns) ASSERT_TRUE(Compiled(pattern).ok());
  int mismatches = 0;
  for (const std::string& line : Corpus()) {
    const auto parsed = helpers::ParseOverlays(line);
    ASSERT_TRUE(parsed.has_value()) << util::Quote(line);
    const Overlays reference = ParseWithRe2(line);
    if (*parsed == reference) continue;
    ADD_FAILURE() << "on " << util::Quote(line) << "\n  scanner: " << Describe(*parsed)
                  << "\n  RE2:     " << Describe(reference);
    if (++mismatches == 5) break;
  }
}

// Composing a parsed record gives a line that parses back to that record and composes again to
// the same line, so the file does not change on every later write.
TEST(OverlaysNotation, ComposedLinesParseBackToTheirRecord) {
  int mismatches = 0;
  for (const std::string& line : Corpus()) {
    const auto parsed = helpers::ParseOverlays(line);
    ASSERT_TRUE(parsed.has_value()) << util::Quote(line);
    const std::string composed = parsed->String();
    const auto again = helpers::ParseOverlays(composed);
    ASSERT_TRUE(again.has_value()) << util::Quote(composed);
    if (*again == *parsed && again->String() == composed) continue;
    ADD_FAILURE() << "on " << util::Quote(line) << "\n  first:  " << Describe(*parsed)
                  << "\n  again:  " << Describe(*again);
    if (++mismatches == 5) break;
  }
}

// The corpus reaches every kind of match, so agreement above is not agreement on nothing.
TEST(OverlaysNotation, GeneratedLinesExerciseEveryPattern) {
  for (const OverlaysPattern pattern : kPatterns) {
    std::size_t lines = 0;
    for (const std::string& line : Corpus())
      lines += helpers::FindAll(pattern, line).empty() ? 0 : 1;
    EXPECT_GT(lines, 100u) << helpers::Notation(pattern);
  }
}

}  // namespace
