// Whole-file rewrites: load a file, set one key of the default section, write, compare bytes.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "internal/ini/reader.hpp"
#include "internal/ini/writer.hpp"
#include "internal/util/quote.hpp"
#include "tests/support/ini_keys.hpp"

namespace {

using testing_support::Describe;

struct Assignment {
  std::string key;
  std::string value;
};

struct Rewrite {
  std::string before;
  std::optional<Assignment> set;  // nothing: write the file as loaded
  std::string after;
};

// The file `before` loaded, with `set` applied, written again; a file that does not load fails
// the test.
std::expected<std::string, ini::WriteError> rewrite(const std::string& before,
                                                    const std::optional<Assignment>& set) {
  auto document = ini::Read(before);
  if (!document) {
    ADD_FAILURE() << "does not load: " << document.error().text;
    return {};
  }
  if (set) document->Default().Set(set->key, set->value);
  return ini::Write(*document);
}

const Assignment kZ{"z", "0"};

const std::vector<Rewrite> kRewrites = {
    // Separators and blanks around them; only the first separator counts.
    {"console = ttyS0\nloglevel: 4\nbootargs=root=/dev/x\na:b=c\n", Assignment{"overlays", "x"},
     "console=ttyS0\nloglevel=4\nbootargs=root=/dev/x\na=b=c\noverlays=x\n"},
    {"console=ttyS0", Assignment{"loglevel", "4"}, "console=ttyS0\nloglevel=4\n"},
    // Byte order marks: one is skipped, a second one is part of the first name.
    {"\xEF\xBB\xBF"
     "a=1\n",
     Assignment{"b", "2"}, "a=1\nb=2\n"},
    {"\xFE\xFF"
     "a=1",
     Assignment{"b", "2"}, "a=1\nb=2\n"},
    {"\xFF\xFE"
     "a=1",
     Assignment{"b", "2"}, "a=1\nb=2\n"},
    {"\xEF\xBB\xBF\xEF\xBB\xBF"
     "a=1\n",
     Assignment{"b", "2"},
     "`\xEF\xBB\xBF"
     "a`=1\nb=2\n"},
    {"x=0\n\xEF\xBB\xBF"
     "a=1\n",
     Assignment{"b", "2"},
     "x=0\n\xEF\xBB\xBF"
     "a=1\nb=2\n"},
    // Line ends, leading white space (Unicode's, too) and blank lines.
    {"\r\n  a=1\r\n\t\r\nb = 2 \r\n\f\vc=3\r\n\xC2\xA0"
     "e=5",
     Assignment{"d", "4"}, "a=1\nb=2\nc=3\ne=5\nd=4\n"},
    // Comment lines join the next key; those at the end are dropped.
    {"# one\n;two\n  #   three  \na=1\n# dangling\n;end", Assignment{"b", "2"},
     "# one\n; two\n# three\na=1\nb=2\n"},
    {"#no blank\n;  spaced  \n#\nk=v", kZ, "# no blank\n; spaced\n# \nk=v\nz=0\n"},
    // Inline comments, which quotes do not protect: a line that reading cut there is written back
    // as it was read; once its key is set, the comment goes on a line of its own above it.
    {"loglevel=7 # quiet\n", Assignment{"console", "x"}, "loglevel=7 # quiet\nconsole=x\n"},
    {"loglevel=7 # quiet\n", Assignment{"loglevel", "8"}, "# quiet\nloglevel=8\n"},
    {"#a\nk=v ;b c \n", kZ, "# a\nk=v ;b c \nz=0\n"},
    {"#a\nk=v ;b c \n", Assignment{"k", "v"}, "# a\n; b c\nk=v\n"},
    {"k=\"a#b\"\nm='x;y'\nn= # only a comment\n", kZ,
     "k=\"a#b\"\nm='x;y'\nn= # only a comment\nz=0\n"},
    // One pair of quotes around a value is removed.
    {"a='x'\nb=\"y\"\nc='x'y'\nd=\"\"\ne=''\nf='\ng=\" x \"\nh=a\"b\n", kZ,
     "a=x\nb=y\nc='x'y'\nd=\ne=\nf='\ng=\" x \"\nh=a\"b\nz=0\n"},
    // A repeated key keeps its first place and takes the later value and comment.
    {"a=1 # first\nb=2\na=3\n", kZ, "a=3\nb=2\nz=0\n"},
    {"a=1\n# new\na=2", kZ, "# new\na=2\nz=0\n"},
    // Section headers: names untrimmed up to the last "]", comments behind them, continued
    // sections, the default section's own header.
    {"[s]\na=1\n", Assignment{"console", "x"}, "console=x\n\n[s]\na=1\n"},
    {"# c1\n[s] junk # c2 \na=1\n", kZ, "z=0\n\n# c1\n# c2\n[s]\na=1\n"},
    {"[ a]b ]\r\nk=v", kZ, "z=0\n\n[ a]b ]\nk=v\n"},
    {"[s]\na=1\n[t]\nb=2\n[s]\nc=3\n", std::nullopt, "[s]\na=1\nc=3\n\n[t]\nb=2\n"},
    {"a=1\n[s]\nb=2\n# about\n[DEFAULT] ; more\nc=3\n[s]\nd=4\n", Assignment{"e", "5"},
     "# about\n; more\na=1\nc=3\ne=5\n\n[s]\nb=2\nd=4\n"},
    {"# top\n[DEFAULT]\n[s]\nk=v\n", std::nullopt, "# top\n[s]\nk=v\n"},
    {"[a]\n[b]\n", std::nullopt, "[a]\n\n[b]\n"},
    {"# one\n[s]\n[t]\n# two\n[s]\n", std::nullopt, "# two\n[s]\n\n[t]\n"},
    {"# one\n[s]\n[s]\nk=v", std::nullopt, "[s]\nk=v\n"},
    {"[]\nk=v\n", std::nullopt, "[]\nk=v\n"},
    // Quoted key names, trimmed, written in the form their characters ask for.
    {"\"a=b\" = 1\n`c:d`:2\n\"\"\"e`f\"\"\" =3\n\" n \"=4\n\"x\" junk = 5\n`g\"h`=6\n"
     "\"\"\"a=`b\"\"\"=7\n",
     kZ, "`a=b`=1\n`c:d`=2\n\"\"\"e`f\"\"\"=3\nn=4\nx=5\n`g\"h`=6\n\"\"\"a=`b\"\"\"=7\nz=0\n"},
    // Names that would read back as a comment, a header or an empty name keep their quotes.
    {"`#1`=a\n`[x`=b\n`;y`=c\n`-x`=d\n``=e\n", kZ, "`#1`=a\n`[x`=b\n`;y`=c\n-x=d\n``=e\nz=0\n"},
    // A plain name may hold both kinds of quote, which no quoted form can.
    {"x`y\"=1\n\"\"\"p`q\" \"\"\"=2\n", kZ, "x`y\"=1\np`q\"=2\nz=0\n"},
    // Values in backquotes or triple quotes on one line; what follows the quote is ignored.
    {"a=\"\"\"x # y\"\"\"  ; gone\nb=`v` tail\nc=`p`q`\nd=\"\"\"\"q\"\"\"\"\n", kZ,
     "a=`x # y`\nb=v\nc=\"\"\"p`q\"\"\"\nd=`\"q\"`\nz=0\n"},
    // Values over several lines keep every byte, carriage returns included.
    {"a=\"\"\"one\n  two\r\nthree\"\"\" # c\nb=1\n", kZ,
     "# c\na=\"\"\"one\n  two\r\nthree\"\"\"\nb=1\nz=0\n"},
    {"a=`x\n# not a comment\n[nor a header]\ny` ;c\n", kZ,
     "; c\na=\"\"\"x\n# not a comment\n[nor a header]\ny\"\"\"\nz=0\n"},
    {"a=`x\ny`z`\n", kZ, "a=\"\"\"x\ny`z\"\"\"\nz=0\n"},
    {"a=\"\"\"x`\ny\"\"\"", kZ, "a=\"\"\"x`\ny\"\"\"\nz=0\n"},
    {"a=`x\"\"\"\ny`", kZ, "a=`x\"\"\"\ny`\nz=0\n"},
    // Continuation lines: trimmed, joined without separator, taken without further processing.
    {"a=one \\\n  two\\\n three \nb=2\n", kZ, "a=one twothree\nb=2\nz=0\n"},
    {"a=x\\\n \nb=2\n", kZ, "a=x\nb=2\nz=0\n"},
    {"a='x\\\n# y;z'\nb=2", kZ, "a=`'x# y;z'`\nb=2\nz=0\n"},
    {"a=x\\\\\n\nb=2\n", kZ, "a=\"x\\\"\nb=2\nz=0\n"},
    {"a=x\\", kZ, "a=x\nz=0\n"},
    // Auto-numbered keys: counted per header, written as "-" while that reads back the same.
    {"-=x\n - = y\n[s]\n-=z\n[DEFAULT]\n-=w\n", Assignment{"console", "c"},
     "-=w\n-=y\nconsole=c\n\n[s]\n-=z\n"},
    {"`#1`=x\n-=y\n-=z\n", std::nullopt, "`#1`=y\n`#2`=z\n"},
    // A line cut at an inline comment that would open the file with a byte order mark, which
    // reading skips, is rewritten.
    {"\xEF\xBB\xBF\xEF\xBB\xBFk=a;b\n", kZ, "; b\n\xEF\xBB\xBFk=a\nz=0\n"},
    {"-=a # b\n[DEFAULT]\n-=c;d\n", kZ, "-=c;d\nz=0\n"},
    // A line that names the key otherwise than as numbered, or the reverse, does not take its
    // place, since reading it again would number the keys behind it otherwise.
    {"-=x\n`#1`=a;b\n-=y\n", kZ, "; b\n-=a\n-=y\nz=0\n"},
    {"`#1`=x\n-=a;b\n-=y\n", kZ, "; b\n`#1`=a\n`#2`=y\nz=0\n"},
    // Nor does one that would take another number where it stands.
    {"`#1`=x\n-=a\n-=b # c\n", kZ, "`#1`=a\n# c\n`#2`=b\nz=0\n"},
    // Setting a key: in place with its comment, or new at the end of the default keys.
    {"# c\nconsole=a\nx=1\n", Assignment{"console", "b"}, "# c\nconsole=b\nx=1\n"},
    {"a=1\n[s]\nb=2\n", Assignment{"console", "x"}, "a=1\nconsole=x\n\n[s]\nb=2\n"},
    {"Console=a\n", Assignment{"console", "b"}, "Console=a\nconsole=b\n"},
    {"", Assignment{"console", "x"}, "console=x\n"},
    {"", std::nullopt, ""},
};

// Lines whose value reading cut at an inline comment, written back as read: from the first
// character that is not white space, without the carriage returns of a DOS line end.
const std::vector<Rewrite> kKeptLines = {
    {"extraargs=a;b\n", kZ, "extraargs=a;b\nz=0\n"},
    {"extraargs=x # y\n", kZ, "extraargs=x # y\nz=0\n"},
    {"extraargs=a;b=c\n", kZ, "extraargs=a;b=c\nz=0\n"},
    {" \t extraargs = x ;y  \r\nb=1\r\n", kZ, "extraargs = x ;y  \nb=1\nz=0\n"},
    {"k=a;b\r\r\n", kZ, "k=a;b\nz=0\n"},
    {"# above\n;also\nk=a;b\n", kZ, "# above\n; also\nk=a;b\nz=0\n"},
    // Cut to end in a backslash, which a rewritten value would have to quote.
    {"k=x\\;y\n", kZ, "k=x\\;y\nz=0\n"},
    {"[s]\nk=a # b\n", kZ, "z=0\n\n[s]\nk=a # b\n"},
    // A repeated key takes the later line, in the place of the first.
    {"a=1 # x\nb=2\na=3 ; y\n", kZ, "a=3 ; y\nb=2\nz=0\n"},
    // Keys named "-" keep their number.
    {"-=a;b\n-=c # d\n", kZ, "-=a;b\n-=c # d\nz=0\n"},
};

TEST(ReadWrite, LinesCutAtAnInlineCommentAreWrittenAsReadAndReadBackTheSame) {
  for (const Rewrite& row : kKeptLines) {
    SCOPED_TRACE(util::Quote(row.before));
    const auto written = rewrite(row.before, row.set);
    ASSERT_TRUE(written.has_value()) << Describe(written.error());
    EXPECT_EQ(util::Quote(*written), util::Quote(row.after));
    const auto before = ini::Read(row.before);
    const auto reread = ini::Read(*written);
    ASSERT_TRUE(reread.has_value()) << reread.error().text;
    // Every key read from the original reads back with its value, from the same line.
    for (const ini::Section& section : before->Sections()) {
      for (const ini::Key& key : section.Keys()) {
        const auto again = reread->FindSection(section.Name())->Find(key.name);
        ASSERT_TRUE(again.has_value()) << key.name;
        EXPECT_EQ(util::Quote(again->value), util::Quote(key.value));
        EXPECT_EQ(util::Quote(again->line), util::Quote(key.line));
      }
    }
  }
}

TEST(ReadWrite, RewritesEachFileInItsPlainForm) {
  for (const Rewrite& row : kRewrites) {
    SCOPED_TRACE(util::Quote(row.before));
    const auto written = rewrite(row.before, row.set);
    ASSERT_TRUE(written.has_value()) << Describe(written.error());
    EXPECT_EQ(util::Quote(*written), util::Quote(row.after));
  }
}

// The form each value takes when it is set; the last ones need a form other than their preferred
// one, since that one would read back differently.
const std::vector<std::pair<std::string, std::string>> kValueForms = {
    {"ttyS0", "console=ttyS0\n"},
    {"", "console=\n"},
    {"a;b", "console=`a;b`\n"},
    {"a#b", "console=`a#b`\n"},
    {" x", "console=\" x\"\n"},
    {"x\t", "console=\"x\t\"\n"},
    {"\xC2\xA0x", "console=\"\xC2\xA0x\"\n"},
    {"\r", "console=\"\r\"\n"},
    {"a\nb", "console=\"\"\"a\nb\"\"\"\n"},
    {"a`b", "console=\"\"\"a`b\"\"\"\n"},
    {"`q", "console=\"\"\"`q\"\"\"\n"},
    {"x\r\n", "console=\"\"\"x\r\n\"\"\"\n"},
    {"a\"b", "console=a\"b\n"},
    {"'", "console='\n"},
    {"%(a)s", "console=%(a)s\n"},
    {"Привет", "console=Привет\n"},
    {"\xFF\xFE", "console=\xFF\xFE\n"},
    {"x\\", "console=\"x\\\"\n"},
    {"'q'", "console=\"'q'\"\n"},
    {"\"q\"", "console=`\"q\"`\n"},
    {"\"\"\"q", "console=`\"\"\"q`\n"},
    {" a\"b", "console=` a\"b`\n"},
    {"a\n\"\"\"b\nc", "console=`a\n\"\"\"b\nc`\n"},
    {"a\nb\"\"\"", "console=\"\"\"a\nb\"\"\"\"\"\"\n"},
};

TEST(ReadWrite, WritesEachSetValueInAFormThatReadsBack) {
  for (const auto& [value, after] : kValueForms) {
    SCOPED_TRACE(util::Quote(value));
    const auto written = rewrite("", Assignment{"console", value});
    ASSERT_TRUE(written.has_value()) << Describe(written.error());
    EXPECT_EQ(util::Quote(*written), util::Quote(after));
    const auto reread = ini::Read(*written);
    ASSERT_TRUE(reread.has_value()) << reread.error().text;
    ASSERT_EQ(reread->Default().Keys().size(), 1u);
    EXPECT_EQ(util::Quote(reread->Default().Keys()[0].value), util::Quote(value));
  }
}

struct Refusal {
  std::string before;
  std::string value;  // set as "console"
  ini::WriteError error;
};

TEST(ReadWrite, RefusesWhatNoFormCarries) {
  using Kind = ini::WriteError::Kind;
  const std::vector<Refusal> rows = {
      {"", "a`\n\"\"\"\nb", {Kind::value, "console", "DEFAULT"}},
      {"", "a\"\"\"`\nb", {Kind::value, "console", "DEFAULT"}},
      // Names read from triple quotes that no form carries: each holds a backquote, ends in a
      // double quote and holds "=" or opens with a double quote.
      {"\"\"\"a=`\" \"\"\"=1\n", "y", {Kind::name, "a=`\"", "DEFAULT"}},
      {"[s]\n\"\"\"\"x`\" \"\"\"=1\n", "y", {Kind::name, "\"x`\"", "s"}},
  };
  for (const Refusal& row : rows) {
    SCOPED_TRACE(util::Quote(row.before) + " " + util::Quote(row.value));
    const auto written = rewrite(row.before, Assignment{"console", row.value});
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), row.error) << Describe(written.error());
  }
}

}  // namespace
