// Inputs large enough that any work more than linear in their size would run past the test's
// time limit.

#include <gtest/gtest.h>

#include <string>

#include "internal/ini/expansion.hpp"
#include "internal/ini/reader.hpp"
#include "internal/ini/writer.hpp"
#include "tests/support/ini_keys.hpp"

namespace {

constexpr int kMillion = 1000000;

// Reserves the full size first, so the loop appends without reallocating; a count of 0 yields an
// empty string.
std::string repeat(std::string_view piece, int count) {
  std::string text;
  text.reserve(piece.size() * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

// Builds 999000 distinct keys and 1000 keys named "-", which are numbered apart, then repeats
// key0. A repeated key keeps its first place but takes the later value, so the count stays at a
// million and the front key reads "last"; the new key lands after the last auto-numbered one.
TEST(LargeInput, AMillionKeysLoadAndWriteBack) {
  std::string file;
  for (int i = 0; i < kMillion - 1000; ++i) file += "key" + std::to_string(i) + "=value\n";
  file += repeat("-=auto\n", 1000);
  file += "key0=last\n";
  auto document = ini::Read(file);
  ASSERT_TRUE(document.has_value()) << document.error().text;
  ASSERT_EQ(document->Default().Keys().size(), std::size_t{kMillion});
  EXPECT_EQ(document->Default().Keys().front().value, "last");
  document->Default().Set("console", "ttyS0");
  const auto written = ini::Write(*document);
  ASSERT_TRUE(written.has_value()) << testing_support::Describe(written.error());
  EXPECT_TRUE(written->ends_with("-=auto\nconsole=ttyS0\n"));
}

// Each piece spans a million lines. The comments join key a, minus their final newline, and a's
// backquoted value keeps every line. Each continuation adds one "y" to b's "x". c's unclosed "%("
// openings are no references, so expanding c returns it unchanged.
TEST(LargeInput, LongCommentsAndValuesOverManyLines) {
  const std::string file = repeat("# comment\n", kMillion) + "a=`" + repeat("line\n", kMillion) +
                           "`\nb=x\\\n" + repeat("y\\\n", kMillion) +
                           "\nc=" + repeat("%(", kMillion) + "\n";
  const auto document = ini::Read(file);
  ASSERT_TRUE(document.has_value()) << document.error().text;
  const auto& keys = document->Default().Keys();
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].comment.size(), std::string("# comment\n").size() * kMillion - 1);
  EXPECT_EQ(keys[0].value.size(), std::string("line\n").size() * kMillion);
  EXPECT_EQ(keys[1].value.size(), 1u + kMillion);
  const auto expanded = ini::Expand(document->Default(), keys[2]);
  ASSERT_TRUE(expanded.has_value()) << expanded.error().text;
  EXPECT_EQ(*expanded, keys[2].value);
  EXPECT_TRUE(ini::Write(*document).has_value());
}

// Every "%(a" opening runs to the single ")", which is followed by "x" rather than "s", so none is
// a reference; rescanning from each opening would be quadratic. The 1000 real references after it
// each expand to "x".
TEST(LargeInput, ExpansionOfManyFailedCandidatesIsLinear) {
  const std::string file =
      "a=x\nv=" + repeat("%(a", kMillion / 4) + ")x" + repeat("%(a)s", 1000) + "\n";
  const auto document = ini::Read(file);
  ASSERT_TRUE(document.has_value()) << document.error().text;
  const auto expanded = ini::Expand(document->Default(), document->Default().Keys()[1]);
  ASSERT_TRUE(expanded.has_value()) << expanded.error().text;
  EXPECT_TRUE(expanded->ends_with(")x" + std::string(1000, 'x')));
}

}  // namespace
