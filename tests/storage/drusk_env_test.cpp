/*
 * Tests the store over a key=value boot environment file: loading, gets that expand %(name)s
 * references and parse values, and sets that rewrite the file. Each set first checks that the boot
 * loader would read the written value the same way; a refused set leaves the file byte for byte
 * and the value in memory unchanged. The fixture writes each case to druskEnv.txt in a fresh
 * TempDir. Further tests limit the file size, make the directory read-only, and set random values
 * that must read back identically through both ini::Read and BootLoaderValue.
 */
#include "internal/storage/drusk_env.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <random>
#include <string>
#include <vector>

#include "internal/ini/reader.hpp"
#include "internal/storage/boot_loader.hpp"
#include "internal/util/quote.hpp"
#include "tests/support/files.hpp"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Each test gets its own TempDir, so path points to a file no other test touches.
class DruskEnvStore : public testing::Test {
 protected:
  // The content is written to the fixed path before loading, so one test can load several files in
  // turn and check the same path after each set.
  std::expected<storage::DruskEnvStorage, util::Error> load(const std::string& content) {
    WriteFile(path, content);
    return storage::NewDruskEnvStorage(path);
  }

  TempDir dir;
  // This member is declared after dir so that dir is built first, because path is computed from
  // it.
  const std::string path = dir / "druskEnv.txt";
};

TEST_F(DruskEnvStore, LoadFailuresNameTheFile) {
  // Until load is called the file does not exist, so opening it fails with the full path in the
  // message.
  EXPECT_EQ(storage::NewDruskEnvStorage(path).error().text,
            "open " + path + ": no such file or directory");
  EXPECT_EQ(storage::NewDruskEnvStorage(dir.Path()).error().text,
            "read " + dir.Path() + ": is a directory");
  // The second line has no =, and the error gives the file and line number as path:2.
  EXPECT_EQ(load("console=ttyS0\noops\n").error().text,
            path + ":2: key-value delimiter not found: \"oops\"");
}

TEST_F(DruskEnvStore, MissingKeysAndANewKeyAtTheEnd) {
  // The file has no trailing newline. A key the set adds is appended after the existing line with
  // a newline put between them.
  auto store = load("console=ttyS0");
  ASSERT_TRUE(store.has_value()) << store.error().text;
  EXPECT_EQ(store->GetConsole().value(), "ttyS0");
  EXPECT_EQ(store->GetKernelLogLevel().error().text,
            "key \"loglevel\" does not exist in section \"DEFAULT\"");
  EXPECT_EQ(store->GetOverlays().error().text,
            "key \"overlays\" does not exist in section \"DEFAULT\"");
  // Setting a key the file lacks adds it at the end of the default section, and the get then sees
  // the new value.
  ASSERT_TRUE(store->SetKernelLogLevel(4).has_value());
  EXPECT_EQ(ReadFile(path), "console=ttyS0\nloglevel=4\n");
  EXPECT_EQ(store->GetKernelLogLevel().value(), 4);
}

TEST_F(DruskEnvStore, OnlyTheDefaultSectionAndTheExactName) {
  // Keys are matched by exact case and only in the default section, so neither Console nor the
  // console under [s] counts.
  auto store = load("Console=a\n[s]\nconsole=b\n");
  ASSERT_TRUE(store.has_value()) << store.error().text;
  EXPECT_EQ(store->GetConsole().error().text,
            "key \"console\" does not exist in section \"DEFAULT\"");
  auto other = load("Console=a\n[s]\nk=b\n");
  ASSERT_TRUE(other.has_value()) << other.error().text;
  // The new key goes at the end of the default section, before the blank line and the [s] header
  // that the set puts in front of the section.
  ASSERT_TRUE(other->SetConsole("ttyS1").has_value());
  EXPECT_EQ(ReadFile(path), "Console=a\nconsole=ttyS1\n\n[s]\nk=b\n");
  EXPECT_EQ(other->GetConsole().value(), "ttyS1");
}

// The boot loader reads the sections' lines after the default section's, and the last line of a
// name wins; so does any line that a value quoted over several lines holds.
TEST_F(DruskEnvStore, ASetThatALaterLineWouldOverrideIsRefused) {
  struct Row {
    std::string file;
    std::string error;
  };
  // In each row the set is refused. In the first, the new console line would be overridden by the
  // console in [s]. In the second, the console in [u] is the last line with that name. In the
  // third, a value quoted with backticks holds a line console=evil. In the fourth, a triple-quoted
  // value holds a bare console line, which would leave the loader with no value for the key.
  const std::vector<Row> rows = {
      {"Console=a\n[s]\nconsole=b\n",
       "ключ \"console\" есть и в секции \"s\" ниже, и загрузчик прочёл бы значение оттуда"},
      {"console=a\n[s]\nconsole=b\n[t]\nx=1\n[u]\nconsole=c\n",
       "ключ \"console\" есть и в секции \"u\" ниже, и загрузчик прочёл бы значение оттуда"},
      {"console=a\nextra=`x\nconsole=evil\n`\n",
       "загрузчик прочёл бы в ключе \"console\" другое значение: \"evil\""},
      {"console=a\nextra=\"\"\"x\nconsole\n\"\"\"\n",
       "загрузчик прочёл бы файл без ключа \"console\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(util::Quote(row.file));
    auto store = load(row.file);
    ASSERT_TRUE(store.has_value()) << store.error().text;
    // The get before the set may itself be an error, since a file with only Console has no console
    // key. Both sides fall back to "(none)" so that either case compares.
    const auto before = store->GetConsole();
    EXPECT_EQ(store->SetConsole("ttyS1").error().text, row.error);
    EXPECT_EQ(ReadFile(path), row.file);
    EXPECT_EQ(store->GetConsole().value_or("(none)"), before.value_or("(none)"));
  }
}

// Each row loads level=3 first, so that a %(level)s reference in loglevel expands to 3. An inline
// # comment is stripped before parsing. Quoted " 7" keeps its space and fails. Signs, hex and
// values above 255 are refused in ParseUint's own wording.
TEST_F(DruskEnvStore, KernelLogLevelConversions) {
  const std::vector<std::pair<std::string, std::expected<std::uint8_t, std::string>>> rows = {
      {"07", 7},
      {"255", 255},
      {"0", 0},
      {"7 # quiet", 7},
      {"%(level)s", 3},
      {"256", std::unexpected("ParseUint: parsing \"256\": value out of range")},
      {"-1", std::unexpected("ParseUint: parsing \"-1\": invalid syntax")},
      {"+1", std::unexpected("ParseUint: parsing \"+1\": invalid syntax")},
      {"0x7", std::unexpected("ParseUint: parsing \"0x7\": invalid syntax")},
      {"", std::unexpected("ParseUint: parsing \"\": invalid syntax")},
      {"\" 7\"", std::unexpected("ParseUint: parsing \" 7\": invalid syntax")},
  };
  for (const auto& [stored, expected] : rows) {
    SCOPED_TRACE(stored);
    auto store = load("level=3\nloglevel=" + stored + "\n");
    ASSERT_TRUE(store.has_value()) << store.error().text;
    const auto level = store->GetKernelLogLevel();
    if (expected) {
      ASSERT_TRUE(level.has_value()) << level.error().text;
      EXPECT_EQ(*level, *expected);
    } else {
      ASSERT_FALSE(level.has_value());
      EXPECT_EQ(level.error().text, expected.error());
    }
  }
}

TEST_F(DruskEnvStore, SetsLevelsInDecimal) {
  auto store = load("loglevel=07 # quiet\n");
  ASSERT_TRUE(store.has_value()) << store.error().text;
  ASSERT_TRUE(store->SetKernelLogLevel(255).has_value());
  // The inline comment on the old line moves to its own line above the key, and the value is
  // written in plain decimal, so 07 becomes 255 with no leading zero.
  EXPECT_EQ(ReadFile(path), "# quiet\nloglevel=255\n");
  ASSERT_TRUE(store->SetKernelLogLevel(0).has_value());
  EXPECT_EQ(ReadFile(path), "# quiet\nloglevel=0\n");
}

TEST_F(DruskEnvStore, OverlaysAreExpandedParsedComposedAndTrimmed) {
  // The reference %(profile)s is expanded before parsing, and the tokens then fill the fields in
  // order: 1416GHz, then profile-ver2, then the interfaces, with all three fast-mode slots empty.
  auto store = load("overlays=1416GHz %(profile)s uart3\nprofile=profile-ver2\n");
  ASSERT_TRUE(store.has_value()) << store.error().text;
  auto overlays = store->GetOverlays();
  ASSERT_TRUE(overlays.has_value()) << overlays.error().text;
  EXPECT_EQ(*overlays, (entity::Overlays{"1416GHz", "profile-ver2", {"uart3"}, {"", "", ""}}));
  // Filling the first fast-mode slot adds that name after the interfaces when the overlays are
  // composed back into one line.
  overlays->I2CFastMode[0] = "i2c1-fast-mode";
  ASSERT_TRUE(store->SetOverlays(*overlays).has_value());
  EXPECT_EQ(ReadFile(path),
            "overlays=1416GHz profile-ver2 uart3 i2c1-fast-mode\nprofile=profile-ver2\n");
  // All-empty overlays write the key with an empty value rather than removing the line.
  ASSERT_TRUE(store->SetOverlays(entity::Overlays{"", "", {}, {"", "", ""}}).has_value());
  EXPECT_EQ(ReadFile(path), "overlays=\nprofile=profile-ver2\n");
  // A semicolon would make the boot loader read the value differently, so the set is refused and
  // the previous file stays.
  EXPECT_EQ(store->SetOverlays(entity::Overlays{"", "", {"a;b"}, {"", "", ""}}).error().text,
            "загрузчик прочёл бы \"a;b\" иначе, чем drusk-control: в нём есть знак \";\"");
  EXPECT_EQ(ReadFile(path), "overlays=\nprofile=profile-ver2\n");
}

// The checks refuse as the sets would, and change neither the file nor what the gets give.
TEST_F(DruskEnvStore, ChecksWriteNothing) {
  // The line ends in a carriage return and carries an inline comment, and x refers to overlays.
  // The checks must leave all of this untouched.
  const std::string original = "overlays=uart3 # spi1\r\nx=%(overlays)s\n";
  auto store = load(original);
  ASSERT_TRUE(store.has_value()) << store.error().text;
  const entity::Overlays safe{"1416GHz", "", {"spi1"}, {"", "", ""}};
  EXPECT_TRUE(store->CheckOverlays(safe).has_value());
  EXPECT_EQ(store->CheckOverlays(entity::Overlays{"", "", {"a`b"}, {"", "", ""}}).error().text,
            "загрузчик прочёл бы \"a`b\" иначе, чем drusk-control: в нём есть обратная кавычка");
  EXPECT_EQ(
      store->CheckOverlays(entity::Overlays{"", "", {"\"a", "b\""}, {"", "", ""}}).error().text,
      "загрузчик прочёл бы \"\\\"a b\\\"\" иначе, чем drusk-control: по краям стоят парные "
      "кавычки, которые drusk-control снимает при чтении");
  // Plain interface names pass the check.
  EXPECT_TRUE(store->CheckInterface("pwm1 uart2").has_value());
  // The file holds no key named none, so %(none)s would not be expanded and is accepted. The file
  // does hold x, so %(x)s is refused.
  EXPECT_TRUE(store->CheckInterface("%(none)s").has_value());
  EXPECT_EQ(store->CheckInterface("%(x)s").error().text,
            "загрузчик прочёл бы \"%(x)s\" иначе, чем drusk-control: в нём есть ссылка вида "
            "%(имя)s, которую drusk-control заменяет значением ключа");
  EXPECT_EQ(ReadFile(path), original);
  // The # spi1 part was read as a comment, so the only interface is uart3.
  EXPECT_EQ(store->GetOverlays()->Interfaces, std::vector<std::string>{"uart3"});
  // The line kept as it was read is still written back so by the next set of another key.
  ASSERT_TRUE(store->SetKernelLogLevel(3).has_value());
  // Setting another key writes the overlays line back with its comment but without the carriage
  // return.
  EXPECT_EQ(ReadFile(path), "overlays=uart3 # spi1\nx=%(overlays)s\nloglevel=3\n");
}

TEST_F(DruskEnvStore, ExpansionIsBounded) {
  // The value refers to itself twice, so each expansion doubles its size. The get must stop once
  // the result would exceed 1048576 bytes, rather than recursing or growing without limit.
  auto store = load("overlays=%(overlays)s%(overlays)s\n");
  ASSERT_TRUE(store.has_value()) << store.error().text;
  EXPECT_EQ(store->GetOverlays().error().text,
            "expanding the value of key \"overlays\": the result would exceed 1048576 bytes");
}

TEST_F(DruskEnvStore, RefusedSetChangesNeitherFileNorMemory) {
  // The file opens with a BOM and uses CRLF line ends, spaces around =, and a ; comment. A refused
  // set must keep all of this byte for byte.
  const std::string original =
      "\xEF\xBB\xBF"
      "console = old\r\nloglevel=4 ; quiet\r\n";
  auto store = load(original);
  ASSERT_TRUE(store.has_value()) << store.error().text;
  const std::string refused =
      "загрузчик прочёл бы \"a`\\n\\\"\\\"\\\"\\nb\" иначе, чем drusk-control: в нём есть "
      "управляющий символ";
  // The value holds newlines, a backtick and a triple quote, so the set is refused as holding
  // control characters and the message shows the value escaped.
  EXPECT_EQ(store->SetConsole("a`\n\"\"\"\nb").error().text, refused);
  EXPECT_EQ(ReadFile(path), original);
  EXPECT_EQ(store->GetConsole().value(), "old");

  // The second store has no console key at all. The refused set must not add one, and a later set
  // of another key writes only that key.
  auto fresh = load("loglevel=4\n");
  ASSERT_TRUE(fresh.has_value()) << fresh.error().text;
  EXPECT_EQ(fresh->SetConsole("a`\n\"\"\"\nb").error().text, refused);
  EXPECT_EQ(ReadFile(path), "loglevel=4\n");
  EXPECT_FALSE(fresh->GetConsole().has_value());
  ASSERT_TRUE(fresh->SetKernelLogLevel(5).has_value());
  EXPECT_EQ(ReadFile(path), "loglevel=5\n");
}

TEST_F(DruskEnvStore, AKeyNameThatCannotBeWrittenBlocksEverySet) {
  // The key name, given as a triple-quoted name, cannot be written back without distortion. Any
  // set would have to rewrite it, so sets of other keys are refused too.
  const std::string original = "\"\"\"a=`\" \"\"\"=1\nconsole=old\n";
  auto store = load(original);
  ASSERT_TRUE(store.has_value()) << store.error().text;
  EXPECT_EQ(store->SetConsole("new").error().text,
            "имя ключа \"a=`\\\"\" в секции \"DEFAULT\" невозможно записать без искажения");
  EXPECT_EQ(ReadFile(path), original);
  EXPECT_EQ(store->GetConsole().value(), "old");
}

struct Refusal {
  std::string file;
  std::string console;  // the value set
  std::string error;
};

// The writer says which key it cannot carry; the store tells the user in their words.
TEST_F(DruskEnvStore, ARefusedSetNamesTheKeyAndItsSection) {
  // The name is the three characters a=`, then 300 n, then a double quote. The message keeps the
  // first 200 characters (a=` and 197 n) and adds "..." after the closing quote.
  const std::string longName = "\"\"\"a=`" + std::string(300, 'n') + "\" \"\"\"=1\n";
  const std::vector<Refusal> rows = {
      {"", "a`\n\"\"\"\nb",
       "загрузчик прочёл бы \"a`\\n\\\"\\\"\\\"\\nb\" иначе, чем drusk-control: в нём есть "
       "управляющий символ"},
      {"", "a\"\"\"`\nb",
       "загрузчик прочёл бы \"a\\\"\\\"\\\"`\\nb\" иначе, чем drusk-control: в нём есть "
       "управляющий символ"},
      {"\"\"\"a=`\" \"\"\"=1\n", "y",
       "имя ключа \"a=`\\\"\" в секции \"DEFAULT\" невозможно записать без искажения"},
      {"[s]\n\"\"\"\"x`\" \"\"\"=1\n", "y",
       "имя ключа \"\\\"x`\\\"\" в секции \"s\" невозможно записать без искажения"},
      // A huge name is cut short so that it cannot flood the message.
      {longName, "y",
       "имя ключа \"a=`" + std::string(197, 'n') +
           "\"... в секции \"DEFAULT\" невозможно записать без искажения"},
  };
  for (const Refusal& row : rows) {
    SCOPED_TRACE(util::Quote(row.file) + " " + util::Quote(row.console));
    auto store = load(row.file);
    ASSERT_TRUE(store.has_value()) << store.error().text;
    const auto set = store->SetConsole(row.console);
    ASSERT_FALSE(set.has_value());
    EXPECT_EQ(set.error().text, row.error);
    EXPECT_EQ(ReadFile(path), row.file);
  }
}

// Makes every write past the first byte of a file fail with EFBIG, as a full quota would.
class FileSizeLimit {
 public:
  // The old limit is saved so the destructor can put it back. SIGXFSZ is ignored before the limit
  // is lowered, so a write past one byte fails with EFBIG instead of the signal killing the test
  // process.
  FileSizeLimit() {
    getrlimit(RLIMIT_FSIZE, &saved);
    previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved;
    limit.rlim_cur = 1;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The limit is restored before the old handler, so no write can pass the one-byte limit while
  // the signal's default action is back in place.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
  }

 private:
  rlimit saved{};
  void (*previousHandler)(int) = nullptr;
};

TEST_F(DruskEnvStore, FailedWriteKeepsTheOldFileAndReportsIt) {
  auto store = load("console=old\n");
  ASSERT_TRUE(store.has_value()) << store.error().text;
  {
    FileSizeLimit limit;
    // The limit lasts only for this block. The reads that follow can then run with the normal file
    // size limit back in place.
    EXPECT_EQ(store->SetConsole("new").error().text, "write " + path + ": file too large");
  }
  EXPECT_EQ(ReadFile(path), "console=old\n");
  // Apart from the original file, the directory lists nothing, so the failed write left no other
  // file behind.
  EXPECT_EQ(testing_support::ListDirectory(dir.Path()), "druskEnv.txt\n");
  // A failed write leaves the new value in memory.
  EXPECT_EQ(store->GetConsole().value(), "new");
}

TEST_F(DruskEnvStore, ReadOnlyDirectoryDoesNotStopRoot) {
  // Only root can write into a directory with mode 0555, so the test is skipped otherwise.
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  auto store = load("console=old\n");
  ASSERT_TRUE(store.has_value()) << store.error().text;
  ASSERT_EQ(chmod(dir.Path().c_str(), 0555), 0);
  const auto set = store->SetConsole("new");
  // Write access is restored before the asserts, so that TempDir can still remove the directory if
  // the set failed.
  chmod(dir.Path().c_str(), 0755);
  ASSERT_TRUE(set.has_value()) << set.error().text;
  EXPECT_EQ(ReadFile(path), "console=new\n");
}

// Random values set through the store: the file then reads back to the same keys with the new
// value, which the boot loader reads too, or the set was refused and the file kept every byte.
TEST_F(DruskEnvStore, GeneratedValuesReachTheFileUnchangedOrNotAtAll) {
  // The file has a comment, spaces around =, a carriage return, and another section with a
  // backtick-quoted value. Every round checks that loglevel and k survive unchanged.
  const std::string original = "# board\nconsole = serial\r\nloglevel=4\n[extra]\nk=`v`\n";
  auto store = load(original);
  ASSERT_TRUE(store.has_value()) << store.error().text;
  // The pieces mix UTF-8, an invalid byte, comment and quote characters, backticks, line ends,
  // white space, a backslash and a reference, so that the random values reach the quoting and
  // refusal paths.
  const std::vector<std::string> pieces = {"a",  "Я",  "\xFF",   "#",  ";",
                                           "'",  "\"", "\"\"\"", "`",  "\n",
                                           "\r", " ",  "\t",     "\\", "%(loglevel)s"};
  // A fixed seed makes the 200 values the same on every run, so a failing round can be reproduced.
  std::mt19937 engine(99);
  std::string expectedConsole = "serial";
  for (int round = 0; round < 200; ++round) {
    std::string value;
    // Each value is 0 to 6 pieces long, so the empty value is one of the cases.
    for (std::size_t count = engine() % 7; count > 0; --count)
      value += pieces[engine() % pieces.size()];
    SCOPED_TRACE(util::Quote(value));
    const std::string before = ReadFile(path);
    // A refused set must leave the file byte for byte, and the expected console keeps its last
    // accepted value.
    if (!store->SetConsole(value)) {
      EXPECT_EQ(ReadFile(path), before);
    } else {
      expectedConsole = value;
    }
    // The file is reread from disk each round, so the checks go by what was written and not by the
    // store's memory.
    const auto reread = ini::Read(ReadFile(path));
    ASSERT_TRUE(reread.has_value()) << reread.error().text;
    EXPECT_EQ(reread->Default().Find("console")->value, expectedConsole);
    // These checks run only when the last set took this round's value. The boot loader's reading
    // and the store's get must both give back exactly that value.
    if (expectedConsole == value) {
      EXPECT_EQ(storage::BootLoaderValue(ReadFile(path), "console").value_or(""), value);
      EXPECT_EQ(store->GetConsole().value(), value);
    }
    EXPECT_EQ(reread->Default().Find("loglevel")->value, "4");
    EXPECT_EQ(reread->FindSection("extra")->Find("k")->value, "v");
  }
}

}  // namespace
