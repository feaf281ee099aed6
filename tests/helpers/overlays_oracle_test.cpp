// Holds the linear overlays parser to the plain one that rescans the whole line after every
// deletion: the same record for every line.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "internal/helpers/overlays_parser.hpp"
#include "internal/util/quote.hpp"
#include "tests/helpers/overlays_lines.hpp"
#include "tests/support/overlays_oracle.hpp"

namespace {

using entity::Overlays;

// Quotes the frequency, the profile, the interface list and the I2C list in that order, so a
// failure shows the linear and the rescanning record in the same shape.
std::string describe(const Overlays& record) {
  return util::Quote(record.MaximumFrequency) + " " + util::Quote(record.ThrottlingProfile) + " " +
         util::QuoteList(record.Interfaces) + " " + util::QuoteList(record.I2CFastMode);
}

// Parses each line both ways and compares whole records. A line that ParseOverlays rejects ends
// this helper through the ASSERT, because the reference needs a parsed record to compare with.
void expectSameRecords(const std::vector<std::string>& lines) {
  int mismatches = 0;
  for (const std::string& line : lines) {
    const auto parsed = helpers::ParseOverlays(line);
    ASSERT_TRUE(parsed.has_value()) << util::Quote(line);
    const Overlays reference = testing_support::ParseOverlaysByRescanning(line);
    if (*parsed == reference) continue;
    ADD_FAILURE() << "on " << util::Quote(line) << "\n  linear:     " << describe(*parsed)
                  << "\n  rescanning: " << describe(reference);
    // After the fifth mismatch the helper stops, so a broken parser reports a few lines instead of
    // thousands of failures.
    if (++mismatches == 5) return;
  }
}

TEST(OverlaysOracle, LinesOfPieces) {
  expectSameRecords(overlays_lines::PieceLines(20000));
}

TEST(OverlaysOracle, LinesOfNestedJoins) {
  expectSameRecords(overlays_lines::NestedLines(20000));
}

// Joins that one deletion makes at several places at once, in one token or side by side.
TEST(OverlaysOracle, SeveralJoinsInOnePass) {
  expectSameRecords({
      "profile-i2c1-fast-modeverprofile-i2c1-fast-modeverX",
      "profile-i2c3-fast-modeverprofile-i2c2-fast-modeverX",
      "profile-i2c1-fast-modever1 profile-i2c1-fast-modever2",
      "a1GHi2c2-fast-modez2GHi2c2-fast-modez3GHi2c2-fast-modezb",
      "1GHi2c1-fast-modez2GHi2c1-fast-modez",
      "1Gi2c3-fast-modeHz 2GHi2c3-fast-modez",
      "12i2c1-fast-mode34GHi2c2-fast-modez",
      "i2c1-fast-i2c2-fast-i2c3-fast-modemodemode",
      "i2c1-i2c2-fast-modefast-mode profile-ver1GHz",
  });
}

TEST(OverlaysOracle, DeepNesting) {
  std::vector<std::string> lines;
  // Depths from 1 to 1000 give short and long chains of joins, and the third line of each depth
  // puts both shapes between other tokens in one line.
  for (const std::size_t depth : {1, 2, 3, 4, 5, 8, 13, 100, 1000}) {
    lines.push_back(overlays_lines::NestedFrequencies(depth));
    lines.push_back(overlays_lines::NestedAcrossRounds(depth));
    // Once the nested frequencies are gone, "9GH" and the trailing "z" meet and can join into one
    // more frequency, so the line tests a join across a whole unwound group.
    lines.push_back("x " + overlays_lines::NestedAcrossRounds(depth) + " 9GH" +
                    overlays_lines::NestedFrequencies(depth) + "z profile-ver1");
  }
  expectSameRecords(lines);
}

// The nested shapes unwind completely, so agreement above is not agreement on nothing.
TEST(OverlaysOracle, DeepNestingLeavesNothingBehind) {
  // Each deletion of "1GHz" joins the "1GH" before it and the "z" after it into the next one, so
  // all 1001 frequencies go and no interface is left.
  const auto frequencies = helpers::ParseOverlays(overlays_lines::NestedFrequencies(1000));
  ASSERT_TRUE(frequencies.has_value());
  EXPECT_EQ(frequencies->MaximumFrequency, "1GHz");
  EXPECT_TRUE(frequencies->Interfaces.empty());
  // This shape cycles through levels of three I2C tokens and a frequency, so unwinding it must
  // fill all three I2C slots and the frequency, with no profile and no interface.
  const auto rounds = helpers::ParseOverlays(overlays_lines::NestedAcrossRounds(1000));
  ASSERT_TRUE(rounds.has_value());
  EXPECT_EQ(*rounds,
            (Overlays{"1GHz", "", {}, {"i2c1-fast-mode", "i2c2-fast-mode", "i2c3-fast-mode"}}));
}

}  // namespace
