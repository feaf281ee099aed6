/*
 * Tests the store that loads a YAML control file into three numbered lists (pin-outs, custom ports
 * and I2C fast-mode flags), answers gets by 1-based number and rewrites the whole file after each
 * successful set. Most cases load a file through NewDruskControlStorage, call a set and compare
 * the file's exact bytes with the fixed layout a set produces, then reload to check the round
 * trip. Other cases cover numbers outside the lists, null items, load errors with their messages,
 * the bounds on aliases, nesting and file size, a failed write, and the mode of a re-created file.
 * Each test gets its own TempDir.
 */
#include "internal/storage/drusk_control.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "internal/util/quote.hpp"
#include "internal/util/replace_all.hpp"
#include "tests/support/files.hpp"

namespace {

using storage::DruskControlStorage;
using storage::NewDruskControlStorage;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// The extreme 64-bit values are used as item numbers, so that a number at either end of the type
// gets the range error rather than any other result.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Two pin-outs, three custom ports (the last without an interface) and three flags, in the
// form a set writes them.
const std::string kTwoPinoutsThreePorts =
    "pinout:\n"
    "    - uart3 spi1\n"
    "    - uart3\n"
    "custom_pinout:\n"
    "    - uart3\n"
    "    - spi1\n"
    "    - \"\"\n"
    "i2c_fast_mode:\n"
    "    - false\n"
    "    - true\n"
    "    - false\n";

// A store over the file at `path` holding `content`, which must load.
DruskControlStorage load(const std::string& path, const std::string& content) {
  WriteFile(path, content);
  auto store = NewDruskControlStorage(path);
  // A failed load is recorded as a test failure, and an empty store is returned so that the test
  // still runs to its end and reports its own checks.
  if (!store) {
    ADD_FAILURE() << store.error().text;
    return DruskControlStorage(path, {});
  }
  return std::move(*store);
}

// Every test that takes a directory keeps the file under the same name, so the checks below can
// read it back through dir / "drusk-control.yml".
DruskControlStorage load(const TempDir& dir, const std::string& content) {
  return load(dir / "drusk-control.yml", content);
}

// One case of the table used by WritesTheCanonicalFormAfterASet: the starting file, the port to
// set, the text set into it, and the exact file expected afterwards.
struct WrittenForm {
  std::string initial;
  std::int64_t port;
  std::string text;
  std::string written;  // the whole file after SetCustomPort(port, text)
};

// A file with one custom port and the two other lists empty, as written after a set.
std::string oneCustomPort(const std::string& itemLine) {
  // The custom port item sits under its key with four spaces of indentation, and the two lists
  // left empty are written in flow form as [].
  return "pinout: []\ncustom_pinout:\n    - " + itemLine + "\ni2c_fast_mode: []\n";
}

std::vector<WrittenForm> writtenForms() {
  const std::string onePort = "custom_pinout: [x]\n";
  // In the first row the comment, the unknown key extra, the anchor &s and the flow layout are all
  // gone after the set, and the flags no, yes and off come back as false, true and false. Setting
  // port 3 to the empty text yields exactly kTwoPinoutsThreePorts. In the other rows, an
  // apostrophe inside the text stays bare while one at the start is single-quoted and doubled. A
  // trailing newline makes a literal block indented six spaces. The lone 0xFF byte is not valid
  // UTF-8 and is written as !!binary. The 3000 characters are not folded onto several lines.
  std::vector<WrittenForm> rows = {
      // a hand-written file in another layout, rewritten in the form a set writes
      {"# the board\npinout: [uart3 spi1, 'uart3']\nextra: 1\n"
       "custom_pinout: [uart3, &s spi1, x]\ni2c_fast_mode: [no, yes, off]\n",
       3, "", kTwoPinoutsThreePorts},
      // one item line per kind of text: bare where it reads back as the same text, else quoted
      {onePort, 1, "uart3", oneCustomPort("uart3")},
      {onePort, 1, "", oneCustomPort("\"\"")},
      {onePort, 1, "1", oneCustomPort("\"1\"")},
      {onePort, 1, "yes", oneCustomPort("\"yes\"")},
      {onePort, 1, "2024-01-01", oneCustomPort("\"2024-01-01\"")},
      {onePort, 1, " uart3", oneCustomPort("' uart3'")},
      {onePort, 1, "a: b", oneCustomPort("'a: b'")},
      {onePort, 1, "it's", oneCustomPort("it's")},
      {onePort, 1, "'x", oneCustomPort("'''x'")},
      {onePort, 1, "a\tb", oneCustomPort("\"a\\tb\"")},
      {onePort, 1, "порт", oneCustomPort("порт")},
      // other forms
      {onePort, 1, "uart3 spi1\n", oneCustomPort("|\n      uart3 spi1")},
      {onePort, 1, "\xFF", oneCustomPort("!!binary /w==")},
      {onePort, 1, std::string(3000, 'x'), oneCustomPort(std::string(3000, 'x'))},
  };
  // every text that bare would read back as something else (null, a flag, a number, a time
  // stamp, a merge key), which is therefore double-quoted
  for (const char* text : {"~",
                           "null",
                           "Null",
                           "NULL",
                           "true",
                           "True",
                           "TRUE",
                           "false",
                           "False",
                           "FALSE",
                           "y",
                           "Y",
                           "yes",
                           "Yes",
                           "YES",
                           "n",
                           "N",
                           "no",
                           "No",
                           "NO",
                           "on",
                           "On",
                           "ON",
                           "off",
                           "Off",
                           "OFF",
                           ".nan",
                           ".NaN",
                           ".NAN",
                           ".inf",
                           ".Inf",
                           ".INF",
                           "+.inf",
                           "-.Inf",
                           "+.INF",
                           "<<",
                           ".5",
                           ".5e-3",
                           "007",
                           "-1",
                           "+1_000",
                           "0x1F",
                           "0O17",
                           "0b101",
                           "1.50",
                           "1e5",
                           "1:20",
                           "-1:20:30.5",
                           "2024-1-1",
                           "2024-01-01T10:20:30Z",
                           "2024-01-01t1:2:3.5+03:00",
                           "2024-01-01 10:20:30"}) {
    // Each row expects the text between double quotes. For example, "yes" is written as the item
    // line "yes" with its quotes, so that on reload it stays a string and is not read as a flag.
    std::string doubleQuoted = "\"";
    doubleQuoted += text;
    doubleQuoted += '"';
    rows.push_back({onePort, 1, text, oneCustomPort(doubleQuoted)});
  }
  return rows;
}

TEST(DruskControlStorage, WritesTheCanonicalFormAfterASet) {
  // A fresh TempDir per row keeps one row's file from leaking into the next.
  for (const WrittenForm& row : writtenForms()) {
    // The text is traced in quoted form, because many rows differ only in spaces, tabs or bytes
    // that would be invisible in a plain trace.
    SCOPED_TRACE(util::Quote(row.text));
    TempDir dir;
    DruskControlStorage store = load(dir, row.initial);
    // Port 1 exists in every single-port row and port 3 in the first row, so each set must succeed
    // before the file is compared.
    ASSERT_TRUE(store.SetCustomPort(row.port, row.text).has_value());
    EXPECT_EQ(ReadFile(dir / "drusk-control.yml"), row.written);
    // and the next run reads the text back
    auto reloaded = NewDruskControlStorage(dir / "drusk-control.yml");
    ASSERT_TRUE(reloaded.has_value()) << reloaded.error().text;
    EXPECT_EQ(reloaded->GetCustomPort(row.port), row.text);
  }
}

TEST(DruskControlStorage, SetI2CFastModeWritesANullKeyAsAnEmptyList) {
  TempDir dir;
  // The keys pinout and custom_pinout have no value, so they load as null. A set still has to
  // write each of them as an empty list.
  DruskControlStorage store = load(dir, "pinout:\ncustom_pinout:\ni2c_fast_mode: [true, yes]\n");
  ASSERT_TRUE(store.SetI2CFastMode(1, false).has_value());
  EXPECT_EQ(ReadFile(dir / "drusk-control.yml"),
            "pinout: []\ncustom_pinout: []\ni2c_fast_mode:\n    - false\n    - true\n");
  // The store holds the set value in memory as well as in the file, and the second flag keeps the
  // true it got from yes.
  EXPECT_EQ(store.GetI2CFastMode(1), false);
  EXPECT_EQ(store.GetI2CFastMode(2), true);
}

TEST(DruskControlStorage, GetsEntriesByNumber) {
  TempDir dir;
  DruskControlStorage store = load(dir, kTwoPinoutsThreePorts);
  EXPECT_EQ(store.GetPinout(1), "uart3 spi1");
  EXPECT_EQ(store.GetPinout(2), "uart3");
  EXPECT_EQ(store.GetCustomPort(2), "spi1");
  EXPECT_EQ(store.GetCustomPort(3), "");
  EXPECT_EQ(store.GetI2CFastMode(2), true);
  EXPECT_EQ(store.GetI2CFastMode(3), false);
}

TEST(DruskControlStorage, NumbersOutsideTheListsGiveTheirErrors) {
  EXPECT_EQ(storage::PortUnreachable.text, "данный порт не доступен");
  EXPECT_EQ(storage::PinoutUnreachable.text, "данная распиновка не доступна");
  EXPECT_EQ(storage::I2CBusUnreachable.text, "данная шина I2C не доступна");
  TempDir dir;
  // The numbers in range are 1 to 2 for pin-outs and 1 to 3 for ports and flags, so 3 and 4 are
  // the first numbers past each list.
  DruskControlStorage store = load(dir, kTwoPinoutsThreePorts);  // 2 pin-outs, 3 ports, 3 flags
  EXPECT_EQ(store.GetPinout(3).error().text, storage::PinoutUnreachable.text);
  EXPECT_EQ(store.GetCustomPort(4).error().text, storage::PortUnreachable.text);
  EXPECT_EQ(store.SetCustomPort(4, "x").error().text, storage::PortUnreachable.text);
  EXPECT_EQ(store.GetI2CFastMode(4).error().text, storage::I2CBusUnreachable.text);
  EXPECT_EQ(store.SetI2CFastMode(4, true).error().text, storage::I2CBusUnreachable.text);
  // Zero, negative numbers and both ends of int64 must each give the range error for every get and
  // set; none of them may wrap around to an item.
  for (const std::int64_t number : {std::int64_t{0}, std::int64_t{-1}, kMin, kMax}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(store.GetPinout(number).error().text, storage::PinoutUnreachable.text);
    EXPECT_EQ(store.GetCustomPort(number).error().text, storage::PortUnreachable.text);
    EXPECT_EQ(store.SetCustomPort(number, "x").error().text, storage::PortUnreachable.text);
    EXPECT_EQ(store.GetI2CFastMode(number).error().text, storage::I2CBusUnreachable.text);
    EXPECT_EQ(store.SetI2CFastMode(number, true).error().text, storage::I2CBusUnreachable.text);
  }
  // neither the record nor the file changed
  EXPECT_EQ(ReadFile(dir / "drusk-control.yml"), kTwoPinoutsThreePorts);
  // Port 1 and flag 1 still hold their loaded values after all the refused sets.
  EXPECT_EQ(store.GetCustomPort(1), "uart3");
  EXPECT_EQ(store.GetI2CFastMode(1), false);
}

TEST(DruskControlStorage, AFailedSetLeavesAHandWrittenFileAsItWas) {
  const std::string handWritten = "# keep me\ncustom_pinout: [a]\ni2c_fast_mode: [on]\n";
  TempDir dir;
  DruskControlStorage store = load(dir, handWritten);
  // Both sets name item 2 of one-item lists, so they fail before any write. The hand-written
  // layout, comment included, is therefore not replaced by the layout a set writes.
  EXPECT_FALSE(store.SetCustomPort(2, "b").has_value());
  EXPECT_FALSE(store.SetI2CFastMode(2, true).has_value());
  EXPECT_EQ(ReadFile(dir / "drusk-control.yml"), handWritten);
}

TEST(DruskControlStorage, AnEmptyFileHasThreeEmptyLists) {
  TempDir dir;
  // An empty file loads as three empty lists, so even item 1 is out of range.
  DruskControlStorage store = load(dir, "");
  EXPECT_EQ(store.GetPinout(1).error().text, storage::PinoutUnreachable.text);
  EXPECT_EQ(store.GetCustomPort(1).error().text, storage::PortUnreachable.text);
  // With no ports to join, the joined text is empty rather than an error.
  EXPECT_EQ(store.GetCustomPorts(), "");
  EXPECT_EQ(store.GetI2CFastMode(1).error().text, storage::I2CBusUnreachable.text);
}

struct Joined {
  std::vector<std::string> ports;
  std::string joined;
};

// GetCustomPorts skips empty entries, joins the rest with single spaces, then trims only the two
// ends. For example, "a", "  ", "b" keeps the two-space entry because it is not empty, so the
// result is "a", a space, two spaces, a space and "b", which is four spaces between a and b. In
// the multi-byte row, the leading tab and the trailing characters are trimmed, while the newline
// and the characters inside the joined text stay.
TEST(DruskControlStorage, GetCustomPortsJoinsTheNonEmptyPortsAndTrims) {
  const std::vector<Joined> rows = {
      {{"uart3", "", "spi1"}, "uart3 spi1"},
      {{"uart3", "spi1", ""}, "uart3 spi1"},
      {{" uart3", "spi1 "}, "uart3 spi1"},
      {{"", "", ""}, ""},
      {{}, ""},
      {{"a", "  ", "b"}, "a    b"},
      {{"\tuart3\n", "\xC2\xA0spi1\xE3\x80\x80", "\xC2\x85"}, "uart3\n \xC2\xA0spi1"},
      {{"a b", "c"}, "a b c"},
  };
  for (const Joined& row : rows) {
    // The store is built directly from a record, with only the custom port list filled. The path
    // is never opened, because a get does not touch the file.
    DruskControlStorage store("unused", {{}, entity::TextList(row.ports), {}});
    EXPECT_EQ(store.GetCustomPorts(), row.joined) << util::QuoteList(row.ports);
  }
}

TEST(DruskControlStorage, NullItemsAreSkippedAndTheNextSetWritesTheShorterList) {
  TempDir dir;
  // Both the bare dash and ~ load as null. They are skipped, so the remaining items are numbered 1
  // to 3 as uart3, spi1 and pwm1.
  DruskControlStorage store =
      load(dir, "custom_pinout:\n    - uart3\n    -\n    - spi1\n    - ~\n    - pwm1\n");
  EXPECT_EQ(store.GetCustomPort(2), "spi1");
  EXPECT_EQ(store.GetCustomPort(3), "pwm1");
  // Setting port 2 to the value it already has still rewrites the file, now with the two nulls
  // gone.
  ASSERT_TRUE(store.SetCustomPort(2, "spi1").has_value());
  EXPECT_EQ(ReadFile(dir / "drusk-control.yml"),
            "pinout: []\ncustom_pinout:\n    - uart3\n    - spi1\n    - pwm1\ni2c_fast_mode: []\n");
}

TEST(DruskControlStorage, ASetOfTheSameValueStillWritesTheCanonicalForm) {
  TempDir dir;
  // The file has a comment, an unknown key, an anchor used through an alias for pinout, padded and
  // quoted flow items and a trailing comment. The set must resolve all of these into plain values.
  DruskControlStorage store =
      load(dir,
           "# comment\nother: [1, 2]\nbase: &b [x]\npinout: *b\ncustom_pinout: [  a  ,'b']  # c\n"
           "i2c_fast_mode: [yes, 'no', On]\n");
  // Flag 2 is set to the value it already holds, yet the file is rewritten. The alias becomes its
  // value x, the padding around a is dropped, and yes and On become true.
  ASSERT_TRUE(store.SetI2CFastMode(2, false).has_value());
  EXPECT_EQ(ReadFile(dir / "drusk-control.yml"),
            "pinout:\n    - x\ncustom_pinout:\n    - a\n    - b\n"
            "i2c_fast_mode:\n    - true\n    - false\n    - true\n");
}

// A table row for LoadFailuresPassUp, covering both a missing file and a path that is a directory.
struct LoadFailure {
  std::string name;     // of the file in the test's directory; empty for the directory itself
  std::string content;  // written to it unless empty
  std::string error;    // "@DIR@" stands for the test's directory
};

TEST(DruskControlStorage, LoadFailuresPassUp) {
  const std::vector<LoadFailure> rows = {
      {"missing.yml", "", "open @DIR@/missing.yml: no such file or directory"},
      {"", "", "read @DIR@: is a directory"},
      {"twice.yml", "pinout: [a]\npinout: [b]\n",
       "yaml: line 2: mapping key \"pinout\" already defined at line 1"},
      {"flags.yml", "i2c_fast_mode: [1, \"true\"]\n",
       "yaml: the document has values of the wrong type:\n"
       "  line 1: found number \"1\", expected true or false as an item of \"i2c_fast_mode\"\n"
       "  line 1: found quoted text \"true\", expected true or false as an item of "
       "\"i2c_fast_mode\""},
  };
  for (const LoadFailure& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    // An empty name makes the path the directory itself, which opens but fails at the read.
    const std::string path = row.name.empty() ? dir.Path() : dir / row.name;
    // Rows with no content leave the file unwritten, so missing.yml does not exist when it is
    // opened.
    if (!row.content.empty()) WriteFile(path, row.content);
    const auto store = NewDruskControlStorage(path);
    ASSERT_FALSE(store.has_value());
    // The directory differs on every run, so it is put into the expected message only here.
    EXPECT_EQ(store.error().text, util::ReplaceAll(row.error, "@DIR@", dir.Path()));
  }
}

TEST(DruskControlStorage, HostileFilesFailToLoad) {
  TempDir dir;
  // Level a holds 9 scalars. Each later level b to j holds 9 aliases of the level before it. Level
  // j therefore stands for 9 to the power 10 scalars, far past the 10000-node limit, while the
  // file itself stays a few hundred bytes long.
  std::string laughs = "a: &a [lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
  for (char level = 'b'; level <= 'j'; ++level) {
    const std::string previous = std::string("*") + static_cast<char>(level - 1);
    laughs += std::string(1, level) + ": &" + std::string(1, level) + " [";
    for (int i = 0; i < 9; ++i) laughs += previous + (i < 8 ? ", " : "]\n");
  }
  // Only pinout uses the alias tree, so the load fails while expanding that one key.
  laughs += "pinout: *j\n";
  WriteFile(dir / "laughs.yml", laughs);
  auto loaded = NewDruskControlStorage(dir / "laughs.yml");
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error().text,
            "yaml: excessive aliasing: the aliases stand for more than 10000 nodes");

  // One hundred thousand unclosed brackets exceed the 1000-level nesting limit long before the
  // missing closers would matter.
  WriteFile(dir / "deep.yml", "pinout: " + std::string(100000, '['));
  loaded = NewDruskControlStorage(dir / "deep.yml");
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error().text, "yaml: line 1: collections nest deeper than 1000 levels");
}

// The largest file that fits the bound loads; one more item is refused.
TEST(DruskControlStorage, ALargeFileLoadsUpToTheBound) {
  TempDir dir;
  const std::string header = "custom_pinout:\n";
  const std::string item = "    - uart3 spi\n";
  // The items are filled up to the byte bound. The header is 15 bytes and each item is 16, so with
  // the 16 MiB given in the message the count is 1048575. The file is then 16777215 bytes, which
  // fits, and one more item makes it 16777231, which does not.
  const std::size_t items = (storage::kMaxControlFileBytes - header.size()) / item.size();
  std::string content = header;
  // The reserve covers the file with its extra item, so building it with the loop and with content
  // + item never needs a reallocation.
  content.reserve(storage::kMaxControlFileBytes + item.size());
  for (std::size_t i = 0; i < items; ++i) content += item;
  WriteFile(dir / "large.yml", content);
  auto loaded = NewDruskControlStorage(dir / "large.yml");
  ASSERT_TRUE(loaded.has_value()) << loaded.error().text;
  EXPECT_EQ(loaded->GetCustomPort(static_cast<std::int64_t>(items)), "uart3 spi");
  // The last item is numbered by the item count, and the number just past it must be out of range.
  EXPECT_FALSE(loaded->GetCustomPort(static_cast<std::int64_t>(items) + 1).has_value());

  // The same content with one more item crosses the bound, and the read refuses it with the size
  // in the message.
  WriteFile(dir / "large.yml", content + item);
  auto refused = NewDruskControlStorage(dir / "large.yml");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text,
            "read " + (dir / "large.yml") + ": file too large (more than 16 MiB)");
}

// The parent directory is removed, so the write has nowhere to put the file.
TEST(DruskControlStorage, AFailedWriteKeepsTheNewValueInTheRecord) {
  TempDir dir;
  const std::string subdir = dir / "etc";
  DruskControlStorage store = load(subdir + "/drusk-control.yml", kTwoPinoutsThreePorts);
  // The store is already loaded, so removing its directory affects only the next write.
  std::filesystem::remove_all(subdir);
  const auto result = store.SetCustomPort(1, "pwm1");
  ASSERT_FALSE(result.has_value());
  // The write error must name the path that failed, shown here by the subdirectory appearing in
  // the text.
  EXPECT_NE(result.error().text.find(subdir), std::string::npos) << result.error().text;
  // The record keeps the value even though it never reached the disk.
  EXPECT_EQ(store.GetCustomPort(1), "pwm1");
}

TEST(DruskControlStorage, AMissingFileIsCreatedWithMode0666LessTheUmask) {
  TempDir dir;
  DruskControlStorage store = load(dir, kTwoPinoutsThreePorts);
  std::filesystem::remove(dir / "drusk-control.yml");
  // The umask is fixed at 022 around the set and then restored. A file created with 0666 under
  // that umask gets 0666 with the 022 bits cleared, which is 0644.
  const mode_t mask = umask(022);
  ASSERT_TRUE(store.SetI2CFastMode(1, true).has_value());
  umask(mask);
  // Only the permission bits are compared; st_mode also carries the file type.
  EXPECT_EQ(testing_support::StatusOf(dir / "drusk-control.yml").st_mode & 0777, 0644u);
}

}  // namespace
