/*
 * Checks yaml::TextItem, which turns one text into what follows "- " on a list item line, and
 * yaml::Writer, which writes keys with their lists. The table's rows are grouped by the expected
 * form: bare, single-quoted, double-quoted (for texts that would read back as another type, or
 * that need escapes), literal blocks for multi-line texts, and !!binary for bytes that are not
 * valid UTF-8.
 */
#include "internal/yaml/writer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal/util/quote.hpp"

namespace {

// One expected conversion: the input text and the exact item text, which ends in a line feed even
// when the item spans several lines.
struct Row {
  std::string text;
  std::string item;  // what follows "- " on the item line, through the last line feed
};

// Block items are indented six blanks, past the four-blank list indent and "- ". The last two rows
// mark a size boundary: 51 bytes encode to 68 characters and stay on the item line, while 52 bytes
// encode to 72 characters and move into a literal block, with 70 on the first line and "==" on the
// next.
const std::vector<Row> kRows = {
    // bare
    {"uart3", "uart3\n"},
    {"uart3 spi1", "uart3 spi1\n"},
    {"it's", "it's\n"},
    {"порт", "порт\n"},
    {"-a", "-a\n"},
    {"?a", "?a\n"},
    {":a", ":a\n"},
    {"a:b", "a:b\n"},
    {"a#b", "a#b\n"},
    {"a\\b", "a\\b\n"},
    {"a - b", "a - b\n"},
    {"\xC2\xA0nbsp\xC2\xA0", "\xC2\xA0nbsp\xC2\xA0\n"},
    {"1e309", "1e309\n"},
    {"2024-02-30", "2024-02-30\n"},
    // single quotes
    {" uart3", "' uart3'\n"},
    {"uart3 ", "'uart3 '\n"},
    {"a: b", "'a: b'\n"},
    {"a:", "'a:'\n"},
    {"a #b", "'a #b'\n"},
    {"'x", "'''x'\n"},
    {"#a", "'#a'\n"},
    {",a", "',a'\n"},
    {"[a", "'[a'\n"},
    {"]a", "']a'\n"},
    {"{a", "'{a'\n"},
    {"}a", "'}a'\n"},
    {"&a", "'&a'\n"},
    {"*a", "'*a'\n"},
    {"!a", "'!a'\n"},
    {"|a", "'|a'\n"},
    {">a", "'>a'\n"},
    {"\"a", "'\"a'\n"},
    {"%a", "'%a'\n"},
    {"@a", "'@a'\n"},
    {"`a", "'`a'\n"},
    {"-", "'-'\n"},
    {"- a", "'- a'\n"},
    {"?", "'?'\n"},
    {"? a", "'? a'\n"},
    {":", "':'\n"},
    {": a", "': a'\n"},
    {"---a", "'---a'\n"},
    {"...a", "'...a'\n"},
    // double quotes: read back as something other than a text when bare
    {"", "\"\"\n"},
    {"1", "\"1\"\n"},
    {"yes", "\"yes\"\n"},
    {"~", "\"~\"\n"},
    {"2024-01-01", "\"2024-01-01\"\n"},
    {"<<", "\"<<\"\n"},
    {"1:20", "\"1:20\"\n"},
    {".inf", "\".inf\"\n"},
    // double quotes: characters that need escapes
    {"a\tb", "\"a\\tb\"\n"},
    {std::string("\0", 1), "\"\\0\"\n"},
    {"\a\b\v\f\r\x1B", "\"\\a\\b\\v\\f\\r\\e\"\n"},
    {"\x01\x1F\x7F", "\"\\x01\\x1F\\x7F\"\n"},
    {"\xC2\x85", "\"\\N\"\n"},
    {"\xC2\x9F", "\"\\x9F\"\n"},
    {"a\xE2\x80\xA8"
     "b",
     "\"a\\Lb\"\n"},
    {"a\xE2\x80\xA9"
     "b",
     "\"a\\Pb\"\n"},
    {"\xEF\xBB\xBFx", "\"\\uFEFFx\"\n"},
    {"\xEF\xBF\xBE\xEF\xBF\xBF", "\"\\uFFFE\\uFFFF\"\n"},
    {"\xF0\x9F\x98\x80", "\"\\U0001F600\"\n"},
    {"\t\"\\", "\"\\t\\\"\\\\\"\n"},
    {"порт\t", "\"порт\\t\"\n"},
    // double quotes: a line feed with a blank before a line break or at the end
    {"a \nb", "\"a \\nb\"\n"},
    {"a\nb ", "\"a\\nb \"\n"},
    {"a\n\x01", "\"a\\n\\x01\"\n"},
    {"a\n\xE2\x80\xA8", "\"a\\n\\L\"\n"},
    // literal blocks
    {"a\nb", "|-\n      a\n      b\n"},
    {"a\nb\n", "|\n      a\n      b\n"},
    {"a\n\n", "|+\n      a\n\n"},
    {"a\n\n\n", "|+\n      a\n\n\n"},
    {"a\n\nb", "|-\n      a\n\n      b\n"},
    {"a\tb\nc\t", "|-\n      a\tb\n      c\t\n"},
    {"a\n  b", "|-\n      a\n        b\n"},
    {"#a\n- b", "|-\n      #a\n      - b\n"},
    {" a\nb", "|2-\n       a\n      b\n"},
    {"\ta\nb", "|2-\n      \ta\n      b\n"},
    {"\na", "|2-\n\n      a\n"},
    {"\n", "|2+\n\n"},
    {"\n\n", "|2+\n\n\n"},
    // not valid UTF-8
    {"\xFF", "!!binary /w==\n"},
    {"\xD0", "!!binary 0A==\n"},
    {"a\xED\xA0\x80", "!!binary Ye2ggA==\n"},
    {std::string(51, '\xFF'), "!!binary " + std::string(68, '/') + "\n"},
    {std::string(52, '\xFF'), "!!binary |\n      " + std::string(69, '/') + "w\n      ==\n"},
};

TEST(TextItem, ChoosesTheFirstFormThatApplies) {
  for (const Row& row : kRows) {
    // Quote puts the failing input in the message, because many rows hold control bytes or
    // non-UTF-8 bytes that would print unreadably.
    EXPECT_EQ(yaml::TextItem(row.text), row.item) << util::Quote(row.text);
  }
}

// Both 5000 ASCII bytes and a Cyrillic text of 1000 blank-separated words must come back as one
// unwrapped line.
TEST(TextItem, NeverFoldsLongTexts) {
  const std::string longText(5000, 'x');
  EXPECT_EQ(yaml::TextItem(longText), longText + "\n");
  std::string cyrillic;
  for (int i = 0; i < 1000; ++i) cyrillic += "порт ";
  cyrillic += "конец";
  EXPECT_EQ(yaml::TextItem(cyrillic), cyrillic + "\n");
}

TEST(Writer, WritesKeysWithTheirListsAndEmptyListsAsBrackets) {
  yaml::Writer writer;
  const std::vector<std::string> texts = {"a", "1"};
  writer.TextList("texts", texts);
  writer.TextList("none", {});
  writer.FlagList("flags", {true, false});
  writer.FlagList("no flags", {});
  // An empty list gets "[]" on the key's own line instead of items. "1" is double-quoted, as in
  // the table, while true and false stay bare as flags.
  EXPECT_EQ(writer.Text(),
            "texts:\n    - a\n    - \"1\"\n"
            "none: []\n"
            "flags:\n    - true\n    - false\n"
            "no flags: []\n");
}

}  // namespace
