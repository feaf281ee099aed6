/*
 * Checks which code points count as Unicode white space, and that trimming removes only
 * well-formed white space at each end.
 */
#include "internal/util/space.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(IsUnicodeSpace, FollowsTheWhiteSpaceProperty) {
  for (const char32_t rune :
       {U' ', U'\t', U'\n', U'\v', U'\f', U'\r', U'\u0085', U'\u00a0', U'\u1680', U'\u2000',
        U'\u200a', U'\u2028', U'\u2029', U'\u202f', U'\u205f', U'\u3000'}) {
    EXPECT_TRUE(util::IsUnicodeSpace(rune)) << std::hex << static_cast<unsigned>(rune);
  }
  // NUL, U+001C and U+001F, U+180E, zero-width space, word joiner, BOM and U+FFFD are not white
  // space.
  for (const char32_t rune :
       {U'a', U'\0', U'\x1c', U'\x1f', U'\u180e', U'\u200b', U'\u2060', U'\ufeff', U'\ufffd'}) {
    EXPECT_FALSE(util::IsUnicodeSpace(rune)) << std::hex << static_cast<unsigned>(rune);
  }
}

// The text and what each trim function makes of it.
struct TrimCase {
  std::string text;
  std::string left;   // TrimLeftUnicodeSpace
  std::string right;  // TrimRightUnicodeSpace
  std::string both;   // TrimUnicodeSpace
};

TEST(TrimUnicodeSpace, RemovesUnicodeWhiteSpaceAtTheEnds) {
  const std::vector<TrimCase> cases = {
      {"", "", "", ""},
      {" \t\n\v\f\r", "", "", ""},
      {" a b ", "a b ", " a b", "a b"},
      {"\u3000\u00a0x y\u0085\u2028", "x y\u0085\u2028", "\u3000\u00a0x y", "x y"},
      // Bytes that are not UTF-8 are not white space, even those of U+00A0 and U+0085.
      {"\xA0x\x85", "\xA0x\x85", "\xA0x\x85", "\xA0x\x85"},
      {" x\xC2", "x\xC2", " x\xC2", "x\xC2"},
      {"\xC2 x", "\xC2 x", "\xC2 x", "\xC2 x"},
      {"x\xC2\xA0\xA0", "x\xC2\xA0\xA0", "x\xC2\xA0\xA0", "x\xC2\xA0\xA0"},
      {"\xC0\xA0x", "\xC0\xA0x", "\xC0\xA0x", "\xC0\xA0x"},  // overlong blank
  };
  for (const auto& [text, left, right, both] : cases) {
    EXPECT_EQ(util::TrimLeftUnicodeSpace(text), left) << text;
    EXPECT_EQ(util::TrimRightUnicodeSpace(text), right) << text;
    EXPECT_EQ(util::TrimUnicodeSpace(text), both) << text;
  }
}

}  // namespace
