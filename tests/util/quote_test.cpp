/*
 * Shows how Quote, QuoteByte and QuoteList print text: which characters are kept as they are and
 * which are escaped, and in what form.
 */
#include "internal/util/quote.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct QuoteCase {
  std::string text;
  std::string quoted;
};

TEST(Quote, EscapesWhatIsNotPrintable) {
  const std::vector<QuoteCase> cases = {
      {"", R"("")"},
      {"uart3 spi1", R"("uart3 spi1")"},
      {R"(a"b\c)", R"("a\"b\\c")"},
      {"it's `x`", R"("it's `x`")"},
      {"Привет, мир", R"("Привет, мир")"},
      {"€😀\u0301", "\"€😀\u0301\""},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string("\0\x1b\x7f", 3), R"("\x00\x1b\x7f")"},
      {"\u0085\u00a0\u00ad\u2028\u3000\ufeff", R"("\u0085\u00a0\u00ad\u2028\u3000\ufeff")"},
      {"\ue000\U0010ffff", R"("\ue000\U0010ffff")"},
      {"\xEF\xBF\xBD", "\"\xEF\xBF\xBD\""},  // a real U+FFFD is printable
      {"\xFF", R"("\xff")"},
      {"a\xC3", R"("a\xc3")"},
      {"\xC3(", R"("\xc3(")"},
      {"\xC0\xAF", R"("\xc0\xaf")"},          // overlong '/'
      {"\xED\xA0\x80", R"("\xed\xa0\x80")"},  // surrogate
  };
  for (const auto& [text, quoted] : cases) EXPECT_EQ(util::Quote(text), quoted) << quoted;
}

// QuoteByte reads the byte as the code point U+00NN and prints it in single quotes. So 0xD0 prints
// as 'Ð', while 0x85 and 0xA0 are escaped.
TEST(QuoteByte, ReadsTheByteAsACharacter) {
  const std::vector<std::pair<unsigned char, std::string>> cases = {
      {'a', "'a'"},          {'\'', R"('\'')"}, {'"', R"('"')"},     {'\\', R"('\\')"},
      {'\n', R"('\n')"},     {0, R"('\x00')"},  {0x7F, R"('\x7f')"}, {0x85, R"('\u0085')"},
      {0xA0, R"('\u00a0')"}, {0xD0, "'Ð'"},     {0xFF, "'ÿ'"},
  };
  for (const auto& [byte, quoted] : cases) EXPECT_EQ(util::QuoteByte(byte), quoted) << quoted;
}

// Some words keep their backquotes even with a tab or U+0085 inside. A backquote, newline, DEL,
// invalid byte or U+FEFF sends the word to Quote's double-quoted form instead.
TEST(QuoteList, BackquotesWordsUnlessThatHidesSomething) {
  const std::vector<std::string> words = {"set-pinot", "",     "порт 1", "a\tb",    "a`b",
                                          "a\nb",      "\x7f", "\xFF",   "\ufeffx", "\u0085"};
  EXPECT_EQ(util::QuoteList(words),
            "[`set-pinot` `` `порт 1` `a\tb` \"a`b\" \"a\\nb\" \"\\x7f\" \"\\xff\" "
            "\"\\ufeffx\" `\u0085`]");
  EXPECT_EQ(util::QuoteList(std::vector<std::string>{}), "[]");
}

}  // namespace
