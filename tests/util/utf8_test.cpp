/*
 * Checks the UTF-8 helpers against each other. DecodeRune reads one sequence forward from a byte
 * position, DecodeLastRune reads the one that ends at a position, and AppendRune encodes a code
 * point. IsValidUtf8 must reject exactly the inputs the decoders reject. Every malformed case
 * decodes to kReplacementChar with a width of one byte.
 */
#include "internal/util/utf8.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using util::kReplacementChar;

struct DecodeCase {
  std::string text;  // decoded from its start, or back from its end
  char32_t value;
  std::size_t width;
};

// Renders each byte as two lowercase hex digits and a space, e.g. "a" as "61 ", so failure
// messages show the exact bytes even when they are unprintable or not valid UTF-8.
std::string Hex(const std::string& text) {
  std::string out;
  for (const unsigned char byte : text) {
    constexpr char kDigits[] = "0123456789abcdef";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
    out += ' ';
  }
  return out;
}

TEST(DecodeRune, DecodesWellFormedSequencesOnly) {
  const std::vector<DecodeCase> cases = {
      {"a", U'a', 1},
      {"\x7F", 0x7F, 1},
      {"\xC2\x80", 0x80, 2},
      {"Яa", 0x42F, 2},
      {"\xE0\xA0\x80", 0x800, 3},
      {"€", 0x20AC, 3},
      {"\xED\x9F\xBF", 0xD7FF, 3},
      {"\xEE\x80\x80", 0xE000, 3},
      {"\xEF\xBF\xBD", kReplacementChar, 3},
      {"😀", 0x1F600, 4},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
      // Overlong forms.
      {"\xC0\xAF", kReplacementChar, 1},
      {"\xC1\xBF", kReplacementChar, 1},
      {"\xE0\x9F\xBF", kReplacementChar, 1},
      {"\xF0\x8F\xBF\xBF", kReplacementChar, 1},
      // Surrogates and values above U+10FFFF.
      {"\xED\xA0\x80", kReplacementChar, 1},
      {"\xED\xBF\xBF", kReplacementChar, 1},
      {"\xF4\x90\x80\x80", kReplacementChar, 1},
      {"\xF5\x80\x80\x80", kReplacementChar, 1},
      // Truncated sequences, stray and impossible bytes.
      {"\xD0", kReplacementChar, 1},
      {"\xD0"
       "a",
       kReplacementChar, 1},
      {"\xE2\x82", kReplacementChar, 1},
      {"\xF0\x9F\x98", kReplacementChar, 1},
      {"\xF0\x9F\x98 ", kReplacementChar, 1},
      {"\x80", kReplacementChar, 1},
      {"\xFF", kReplacementChar, 1},
  };
  for (const auto& [text, value, width] : cases) {
    const util::Rune rune = util::DecodeRune(text, 0);
    EXPECT_EQ(rune.value, value) << Hex(text);
    EXPECT_EQ(rune.width, width) << Hex(text);
    // A well-formed U+FFFD decodes to the same value but with width 3, so only a width-1
    // replacement marks invalid input; an encoded replacement character therefore still counts as
    // valid.
    EXPECT_EQ(util::IsValidUtf8(text), !(value == kReplacementChar && width == 1)) << Hex(text);
  }
}

// "a" takes byte 0 and "Я" bytes 1–2, so "€" starts at 3. Cutting the text at 5 leaves two of its
// three bytes, and position 2 is a continuation byte; both decode as a one-byte replacement.
TEST(DecodeRune, DecodesAtAPositionWithinTheText) {
  const std::string text = "aЯ€";
  EXPECT_EQ(util::DecodeRune(text, 1).value, 0x42Fu);
  EXPECT_EQ(util::DecodeRune(text, 3).value, 0x20ACu);
  EXPECT_EQ(util::DecodeRune(text.substr(0, 5), 3).value, kReplacementChar);  // cut short
  EXPECT_EQ(util::DecodeRune(text, 2).value, kReplacementChar);               // mid-sequence
}

TEST(DecodeLastRune, DecodesTheSequenceThatEndsTheText) {
  const std::vector<DecodeCase> cases = {
      {"xa", U'a', 1},
      {"xЯ", 0x42F, 2},
      {"x😀", 0x1F600, 4},
      {"x\xAF", kReplacementChar, 1},
      {"x\xD0", kReplacementChar, 1},
      {"Я\xAF", kReplacementChar, 1},
      {"x\x80\x80\x80\x80", kReplacementChar, 1},
      {"x\xC0\xAF", kReplacementChar, 1},
      {"x\xED\xA0\x80", kReplacementChar, 1},
  };
  for (const auto& [text, value, width] : cases) {
    // Cases such as "Я\xAF" and four continuation bytes check that a stray trailing byte is not
    // joined with what precedes it: the result covers only that last byte.
    const util::Rune rune = util::DecodeLastRune(text, text.size());
    EXPECT_EQ(rune.value, value) << Hex(text);
    EXPECT_EQ(rune.width, width) << Hex(text);
  }
}

TEST(AppendRune, EncodesWhatDecodeRuneReadsBack) {
  // The values sit on each side of every width change (0x7F/0x80, 0x7FF/0x800, 0xFFFF/0x10000) and
  // of the surrogate gap (0xD7FF/0xE000), plus the lowest and highest code points.
  for (const char32_t rune :
       {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    std::string text;
    util::AppendRune(text, rune);
    const util::Rune decoded = util::DecodeRune(text, 0);
    EXPECT_EQ(decoded.value, rune) << std::hex << static_cast<unsigned>(rune);
    // A width equal to the whole text shows that AppendRune wrote exactly one sequence and nothing
    // after it.
    EXPECT_EQ(decoded.width, text.size()) << std::hex << static_cast<unsigned>(rune);
    EXPECT_TRUE(util::IsValidUtf8(text)) << std::hex << static_cast<unsigned>(rune);
  }
}

}  // namespace
