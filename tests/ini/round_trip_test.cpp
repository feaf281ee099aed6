// Generated values and files: whatever loads is written so that it reloads to the same keys and
// values, or the write is refused.

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "internal/ini/reader.hpp"
#include "internal/ini/writer.hpp"
#include "internal/util/quote.hpp"
#include "internal/util/space.hpp"
#include "tests/support/ini_keys.hpp"

namespace {

using testing_support::Describe;
using testing_support::IniKeys;

// Pieces that mean something to the reader or the writer, and some that mean nothing.
const std::vector<std::string> kPieces = {
    "a",
    "console",
    "x y",
    "Я",
    "\xFF",
    "\xC3",
    "\xEF\xBB\xBF",
    "\xC2\xA0",
    "\xE2\x80\xA8",
    "#",
    ";",
    "'",
    "\"",
    "\"\"\"",
    "`",
    "\n",
    "\r",
    "\r\n",
    " ",
    "\t",
    "\v",
    "\\",
    "=",
    ":",
    "[",
    "]",
    "-",
    "%(a)s",
    "%(console)s",
    "%(",
    ")s",
    "0",
};

// Deterministic source of random choices: a fixed seed gives the same sequence on every run, so a
// failing round reproduces.
class Generator {
 public:
  explicit Generator(unsigned seed) : engine(seed) {}

  // Uniform over 0 to limit - 1 inclusive; Below(2) returns 0 or 1.
  std::size_t Below(std::size_t limit) {
    return std::uniform_int_distribution<std::size_t>(0, limit - 1)(engine);
  }

  // Draws the piece count from 0 to maxPieces, so the text may be empty; Text(8) joins up to eight
  // pieces, each possibly several bytes.
  std::string Text(std::size_t maxPieces) {
    std::string text;
    for (std::size_t count = Below(maxPieces + 1); count > 0; --count) {
      text += kPieces[Below(kPieces.size())];
    }
    return text;
  }

 private:
  std::mt19937 engine;
};

// The quote of a value's preferred form, worked out here apart from the writer.
std::string preferredQuote(std::string_view value) {
  // The checks run in order of precedence: a newline or backquote needs triple quotes, then "#" or
  // ";" needs backquotes, then white space at either end, Unicode's included, needs double quotes.
  // So " a#b" takes backquotes.
  if (value.find_first_of("\n`") != std::string_view::npos) return "\"\"\"";
  if (value.find_first_of("#;") != std::string_view::npos) return "`";
  if (util::TrimUnicodeSpace(value).size() != value.size()) return "\"";
  return "";
}

// Whether `value` written with `quote` reads back as itself, asked of the reader alone.
bool readsBackWith(std::string_view quote, std::string_view value) {
  // Builds a one-line file of "k=" and the quoted value, so the reader alone decides.
  const auto document =
      ini::Read("k=" + std::string(quote) + std::string(value) + std::string(quote) + "\n");
  // Exactly one key is required, so a value whose newline starts another key line does not count
  // as read back.
  return document && document->Default().Keys().size() == 1 &&
         document->Default().Keys()[0].value == value;
}

// Tries bare, double, back and triple quotes; false means no form can carry the value.
bool anyFormReadsBack(std::string_view value) {
  for (const std::string_view quote : {"", "\"", "`", "\"\"\""}) {
    if (readsBackWith(quote, value)) return true;
  }
  return false;
}

// Uses a byte order mark, CRLF ends, ":" as separator, inline comments, quoted names, multi-line
// and continued values, auto-numbered keys, a repeated key, a second section and a reopened
// default section.
const std::string kBase =
    "\xEF\xBB\xBF# boot settings\r\n"
    "console = serial\r\n"
    "loglevel: 4 ; quiet\n"
    "overlays=\"1368GHz profile-ver1 uart3\"\n"
    "`a:b`=`x # y`\n"
    "\"\"\"c`d\"\"\" = \"\"\"one\n two\"\"\" # end\n"
    "cont=first\\\n  second\\\n\n"
    "-=auto one\n"
    "-=auto two\n"
    "a='quoted'\n"
    "\n"
    "  \"q=r\" : \"\"\"t;u\"\"\" ignored\n"
    "multi=`x\r\n\"\"\"y\r\nz`  ;tail\n"
    "a=again\n"
    "[section] ; about\n"
    "console=other\n"
    "-=x\n"
    "[DEFAULT]\n"
    "late=%(console)s\n";

// Sets `value` under `key`, writes, reads back and checks every key; a refusal must be right.
void checkRoundTrip(const ini::Document& loaded, const std::string& key, const std::string& value) {
  // Works on a copy, so every round starts from the same loaded base.
  ini::Document document = loaded;
  document.Default().Set(key, value);
  const auto written = ini::Write(document);
  // A refusal passes only if no quoting reads the value back, and it must name this key's value in
  // DEFAULT.
  if (!written) {
    EXPECT_FALSE(anyFormReadsBack(value)) << Describe(written.error());
    EXPECT_EQ(written.error(), (ini::WriteError{ini::WriteError::Kind::value, key, "DEFAULT"}));
    return;
  }
  const auto reread = ini::Read(*written);
  ASSERT_TRUE(reread.has_value()) << reread.error().text << "\n" << util::Quote(*written);
  EXPECT_EQ(IniKeys(*reread), IniKeys(document)) << util::Quote(*written);
  // When the preferred form would read back, the writer must use it on a line of its own; the
  // leading newline holds since none of these keys is written first.
  const std::string quote = preferredQuote(value);
  if (readsBackWith(quote, value)) {
    EXPECT_NE(written->find("\n" + key + "=" + quote + value + quote + "\n"), std::string::npos)
        << "the preferred form was not kept: " << util::Quote(*written);
  }
  // Writing the reread document must give the same bytes, so the written form is a fixed point.
  const auto again = ini::Write(*reread);
  ASSERT_TRUE(again.has_value()) << Describe(again.error());
  EXPECT_EQ(util::Quote(*again), util::Quote(*written));
}

// Sets random values under existing keys, one holding a reference, or the new key "fresh", 20000
// times from a fixed seed.
TEST(RoundTrip, GeneratedValuesReadBackUnchanged) {
  const auto base = ini::Read(kBase);
  ASSERT_TRUE(base.has_value()) << base.error().text;
  Generator generate(20240601);
  const std::array<std::string, 4> keys = {"console", "loglevel", "late", "fresh"};
  for (int round = 0; round < 20000; ++round) {
    const std::string value = generate.Text(8);
    const std::string& key = keys[generate.Below(keys.size())];
    SCOPED_TRACE(key + " = " + util::Quote(value));
    checkRoundTrip(*base, key, value);
    // An ASSERT inside checkRoundTrip returns only from it, so the loop checks for a fatal failure
    // and stops.
    if (testing::Test::HasFatalFailure()) return;
  }
}

// A line of a hand-edited file: a header, a comment or a key line built from random pieces.
std::string randomLine(Generator& generate) {
  // Cases 0 to 2 each come one time in six; the other three give key lines, half of all lines,
  // split evenly between "=" and ":".
  switch (generate.Below(6)) {
    case 0:
      return "[" + generate.Text(3) + "]" + generate.Text(2);
    case 1:
      return generate.Text(1) + "#" + generate.Text(3);
    case 2:
      return generate.Text(4);
    default:
      return generate.Text(2) + (generate.Below(2) ? "=" : ":") + generate.Text(6);
  }
}

// Whether some form of the name `name`, on a key line behind `before`, reads back as `name`.
bool nameReadsBack(const std::string& before, std::string_view name) {
  for (const std::string_view quote : {"", "`", "\"\"\""}) {
    const auto document =
        ini::Read(before + std::string(quote) + std::string(name) + std::string(quote) + "=v\n");
    // Compares the last key, since `before` may hold keys of its own.
    if (document && !document->Default().Keys().empty() &&
        document->Default().Keys().back().name == name) {
      return true;
    }
  }
  return false;
}

// Whether the document holds a name or value that no form of the writer carries.
bool holdsUnwritable(const ini::Document& document) {
  for (const ini::Section& section : document.Sections()) {
    for (std::size_t i = 0; i < section.Keys().size(); ++i) {
      const ini::Key key = section.Keys()[i];
      // The first default key is also tried with nothing before it, where a leading byte order
      // mark would be skipped by reading.
      const bool first = &section == &document.Default() && i == 0;
      if (!anyFormReadsBack(key.value) || !nameReadsBack("x=0\n", key.name) ||
          (first && !nameReadsBack("", key.name))) {
        return true;
      }
    }
  }
  return false;
}

// Whatever a file holds, it loads or fails with a numbered line; what loads writes back to the
// same keys and values or is refused with the tool's message.
void checkFile(const std::string& file, Generator& generate) {
  auto document = ini::Read(file);
  if (!document) {
    const std::string& error = document.error().text;
    // A load error must open with a line number from 1 and hold ": ", as in "3: key-value
    // delimiter not found".
    EXPECT_TRUE(!error.empty() && error[0] >= '1' && error[0] <= '9' &&
                error.find(": ") != std::string::npos)
        << error;
    return;
  }
  document->Default().Set("console", generate.Text(4));
  const auto written = ini::Write(*document);
  if (!written) {
    // A refusal of kind rereading fails outright; any other must be explained by a name or value
    // that no form carries.
    EXPECT_NE(written.error().kind, ini::WriteError::Kind::rereading) << Describe(written.error());
    EXPECT_TRUE(holdsUnwritable(*document)) << Describe(written.error());
    return;
  }
  const auto reread = ini::Read(*written);
  ASSERT_TRUE(reread.has_value()) << reread.error().text << "\n" << util::Quote(*written);
  EXPECT_EQ(IniKeys(*reread), IniKeys(*document)) << util::Quote(*written);
}

TEST(RoundTrip, GeneratedFilesLoadAndWriteBackOrFailCleanly) {
  Generator generate(77);
  for (int round = 0; round < 20000; ++round) {
    std::string file;
    // Up to seven lines, three in four ending in "\n" and the rest in "\r\n".
    for (std::size_t lines = generate.Below(8); lines > 0; --lines) {
      file += randomLine(generate) + (generate.Below(4) ? "\n" : "\r\n");
    }
    SCOPED_TRACE(util::Quote(file));
    checkFile(file, generate);
    if (testing::Test::HasFatalFailure()) return;
  }
}

TEST(RoundTrip, RandomBytesLoadOrFailCleanly) {
  Generator generate(5);
  // Single bytes, among them those of byte order marks and a no-break space, so partial multi-byte
  // sequences arise; files run from 0 to 39 bytes.
  const std::string alphabet = "a=:#;[]\"`'\\\n\r \t-%()s\xEF\xBB\xBF\xFE\xFF\xC2\xA0";
  for (int round = 0; round < 20000; ++round) {
    std::string file;
    for (std::size_t length = generate.Below(40); length > 0; --length) {
      file += alphabet[generate.Below(alphabet.size())];
    }
    SCOPED_TRACE(util::Quote(file));
    checkFile(file, generate);
    if (testing::Test::HasFatalFailure()) return;
  }
}

// A file that uses every construct the reader knows keeps each key's value over a set and a reload.
TEST(RoundTrip, EveryConstructAtOnce) {
  const auto loaded = ini::Read(kBase);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().text;
  // Each section opens with a row of its header and empty name and value; the repeated "a" keeps
  // its first place with the later value, and "late", after the reopened [DEFAULT], joins the
  // default keys.
  const std::vector<std::array<std::string, 3>> expected = {
      {"[DEFAULT]", "", ""},
      {"DEFAULT", "console", "serial"},
      {"DEFAULT", "loglevel", "4"},
      {"DEFAULT", "overlays", "1368GHz profile-ver1 uart3"},
      {"DEFAULT", "a:b", "x # y"},
      {"DEFAULT", "c`d", "one\n two"},
      {"DEFAULT", "cont", "firstsecond"},
      {"DEFAULT", "#1", "auto one"},
      {"DEFAULT", "#2", "auto two"},
      {"DEFAULT", "a", "again"},
      {"DEFAULT", "q=r", "t;u"},
      {"DEFAULT", "multi", "x\r\n\"\"\"y\r\nz"},
      {"DEFAULT", "late", "%(console)s"},
      {"[section]", "", ""},
      {"section", "console", "other"},
      {"section", "#1", "x"},
  };
  EXPECT_EQ(IniKeys(*loaded), expected);
  ini::Document document = *loaded;
  document.Default().Set("loglevel", "5");
  const auto written = ini::Write(document);
  ASSERT_TRUE(written.has_value()) << Describe(written.error());
  // The byte order mark and line-end carriage returns are dropped, inline comments move above
  // their keys, a trailing "ignored" is lost, and each value takes its preferred quote.
  EXPECT_EQ(util::Quote(*written), util::Quote("# boot settings\n"
                                               "console=serial\n"
                                               "; quiet\n"
                                               "loglevel=5\n"
                                               "overlays=1368GHz profile-ver1 uart3\n"
                                               "`a:b`=`x # y`\n"
                                               "# end\n"
                                               "\"\"\"c`d\"\"\"=\"\"\"one\n two\"\"\"\n"
                                               "cont=firstsecond\n"
                                               "-=auto one\n"
                                               "-=auto two\n"
                                               "a=again\n"
                                               "`q=r`=`t;u`\n"
                                               "; tail\n"
                                               "multi=`x\r\n\"\"\"y\r\nz`\n"
                                               "late=%(console)s\n"
                                               "\n"
                                               "; about\n"
                                               "[section]\n"
                                               "console=other\n"
                                               "-=x\n"));
  const auto reread = ini::Read(*written);
  ASSERT_TRUE(reread.has_value()) << reread.error().text;
  // Only loglevel, the third row, changes.
  auto changed = expected;
  changed[2][2] = "5";
  EXPECT_EQ(IniKeys(*reread), changed);
}

}  // namespace
