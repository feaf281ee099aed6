/*
 * Feeds malformed files to ini::Read and checks the exact error text: the line number counted from
 * 1, the fault, and usually the offending line quoted. In the quoted line a carriage return is
 * kept, and a line over 200 bytes is cut to 200 followed by "...". An unclosed multi-line quote is
 * reported at the line where it opened. A leading no-break space is trimmed, leaving an empty
 * name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal/ini/reader.hpp"
#include "internal/util/quote.hpp"

namespace {

// One malformed input and the full error text it must produce.
struct LoadError {
  std::string content;
  std::string error;
};

TEST(LoadError, NamesTheLineAndWhatIsWrong) {
  const std::vector<LoadError> rows = {
      {"a\n", "1: key-value delimiter not found: \"a\""},
      {"# c\r\n\r\n  oops\r\n", "3: key-value delimiter not found: \"oops\\r\""},
      {"x=1\n=v\n", "2: empty key name: \"=v\""},
      {"\xC2\xA0=v", "1: empty key name: \"=v\""},
      {"[abc\n", "1: section header has no closing \"]\": \"[abc\""},
      {"\"abc=1\n", "1: key name opened with \" is not closed: \"\\\"abc=1\""},
      {"\"\"\"abc\"\"=1\n",
       "1: key name opened with \"\"\" is not closed: \"\\\"\\\"\\\"abc\\\"\\\"=1\""},
      {"`a=1", "1: key name opened with ` is not closed: \"`a=1\""},
      {"`a` b\n", "1: key-value delimiter not found: \"`a` b\""},
      {"a=\"\"\"x\ny\n", "1: quoted value has no closing \"\"\" before the end of the file"},
      {"k=1\na=`x", "2: quoted value has no closing ` before the end of the file"},
      {"a=`x\ny`\nb=\"\"\"\n", "3: quoted value has no closing \"\"\" before the end of the file"},
      {"a=`x\ny`\nbad\n", "3: key-value delimiter not found: \"bad\""},
      {"a=x\\\nstill the value\nbad", "3: key-value delimiter not found: \"bad\""},
      {std::string(300, 'x'),
       "1: key-value delimiter not found: \"" + std::string(200, 'x') + "\"..."},
  };
  for (const LoadError& row : rows) {
    SCOPED_TRACE(util::Quote(row.content));
    const auto document = ini::Read(row.content);
    ASSERT_FALSE(document.has_value());
    EXPECT_EQ(document.error().text, row.error);
  }
}

}  // namespace
