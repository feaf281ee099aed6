// The four commands of the boot environment file as a user meets them: what they print, what a
// set leaves in the file, and how the file's own problems end the run.
#include <gtest/gtest.h>

#include "tests/support/fatal.hpp"
#include "tests/support/files.hpp"
#include "tests/support/process.hpp"

namespace {

using testing_support::FatalMessage;
using testing_support::ReadFile;
using testing_support::RunTool;
using testing_support::WriteFile;

// Each test gets its own temporary root holding a fresh copy of the example board, made in the
// constructor before the test body runs, so a file written by one test never reaches another.
class BootEnvironmentTest : public testing::Test {
 protected:
  BootEnvironmentTest() { testing_support::CopyExampleBoard(root_.Path()); }

  // Replaces the whole boot environment file, so each loop iteration below starts from the same
  // content whatever the previous set left.
  void writeEnv(const std::string& content) { WriteFile(envPath(), content); }
  std::string envPath() const { return root_ / "boot/druskEnv.txt"; }
  testing_support::Outcome run(const std::vector<std::string>& args) const {
    return RunTool(root_.Path(), args);
  }

  testing_support::TempDir root_;
};

TEST_F(BootEnvironmentTest, AFileWithOnlyAConsole) {
  writeEnv("console=ttyS0");
  EXPECT_EQ(run({"get-console"}).out, "ttyS0\n");
  // The example line has no loglevel key, so the get fails with status 1 and names the missing key
  // and the "DEFAULT" section instead of printing an empty line.
  const auto level = run({"get-kernel-log-level"});
  EXPECT_EQ(FatalMessage(level.err),
            "При выполнении команды get-kernel-log-level произошла ошибка: key \"loglevel\" does "
            "not exist in section \"DEFAULT\"");
  EXPECT_EQ(level.status, 1);
  // Setting an absent key appends it as a new last line, and the file gains the line break that
  // the written text lacked.
  ASSERT_EQ(run({"set-kernel-log-level", "4"}).status, 0);
  EXPECT_EQ(ReadFile(envPath()), "console=ttyS0\nloglevel=4\n");
}

// A value that both the boot loader and the get read alike is written as it is.
TEST_F(BootEnvironmentTest, SetConsoleWritesTheValueAsItIs) {
  // Covers an empty value, a lone quote, a leading quote, non-ASCII text, a text shaped like a
  // %(name)s reference and one with a multi-byte character between letters; each must round-trip
  // byte for byte.
  for (const std::string value : {"ttyS0", "", "a\"b", "'", "\"ttyS0", "порт 1", "%(none)s",
                                  "x\xC2\xA0"
                                  "y"}) {
    // The old console line uses " : " as its separator; the expected file shows only that line
    // rewritten as "console=", while the comment and the loglevel line stay as written.
    writeEnv("# port\nconsole : old\nloglevel=4\n");
    ASSERT_EQ(run({"set-console", value}).status, 0) << value;
    EXPECT_EQ(ReadFile(envPath()), "# port\nconsole=" + value + "\nloglevel=4\n");
    // The get prints the value and a line break, so the empty value prints just "\n".
    EXPECT_EQ(run({"get-console"}).out, value + "\n");
  }
}

TEST_F(BootEnvironmentTest, AValueTheFileCannotHoldIsRefusedAndChangesNothing) {
  const std::string before = ReadFile(envPath());
  // The value mixes a triple quote, line breaks and a backquote; the expected message gives the
  // control character as the reason and shows the value with its quotes and line breaks escaped.
  const auto outcome = run({"set-console", "a\"\"\"b\n`c\nd"});
  EXPECT_EQ(FatalMessage(outcome.err),
            "При выполнении команды set-console произошла ошибка: загрузчик прочёл бы "
            "\"a\\\"\\\"\\\"b\\n`c\\nd\" иначе, чем drusk-control: в нём есть управляющий символ");
  EXPECT_EQ(outcome.status, 1);
  // A refused set must leave the file byte for byte as the example board had it.
  EXPECT_EQ(ReadFile(envPath()), before);
}

TEST_F(BootEnvironmentTest, LogLevelsReadAsDecimalNumbersUpTo255) {
  struct Row {
    std::string stored;
    std::string out;
    std::string error;
  };
  // Each row holds the text after "loglevel=", the expected output, and the error after the
  // prefix, empty when the get succeeds: "07" prints 7, "7 # quiet" prints 7 because the comment
  // is dropped, and "%(level)s" prints 3 because the file also holds level=3.
  const Row rows[] = {
      {"07", "7\n", ""},
      {"255", "255\n", ""},
      {"7 # quiet", "7\n", ""},
      {"%(level)s", "3\n", ""},
      {"256", "", "ParseUint: parsing \"256\": value out of range"},
      {"-1", "", "ParseUint: parsing \"-1\": invalid syntax"},
      {"0x7", "", "ParseUint: parsing \"0x7\": invalid syntax"},
  };
  for (const Row& row : rows) {
    writeEnv("level=3\nloglevel=" + row.stored + "\n");
    const auto outcome = run({"get-kernel-log-level"});
    SCOPED_TRACE(row.stored);
    EXPECT_EQ(outcome.out, row.out);
    // Failing rows also expect empty output, since their out field is "".
    if (!row.error.empty()) {
      EXPECT_EQ(FatalMessage(outcome.err),
                "При выполнении команды get-kernel-log-level произошла ошибка: " + row.error);
    }
  }
}

TEST_F(BootEnvironmentTest, ASetRewritesTheFileInItsPlainForm) {
  // The input has CRLF line ends, three leading bytes before the first comment, a blank line, a
  // colon separator, a value with a ";" comment, a further section and a trailing comment.
  writeEnv(
      "\xEF\xBB\xBF# boot loader settings\r\n\r\nconsole: serial\r\nloglevel = 4 ; quiet\r\n"
      "[extra]\r\nkey=value\r\n# trailing comment\r\n");
  ASSERT_EQ(run({"set-console", "ttyS1"}).status, 0);
  // After the set, the leading bytes, the CRs, the first blank line and the trailing comment are
  // gone, the console line is in key=value form, the loglevel line keeps its "; quiet", and a
  // blank line now precedes the section header.
  EXPECT_EQ(ReadFile(envPath()),
            "# boot loader settings\nconsole=ttyS1\nloglevel = 4 ; quiet\n\n[extra]\nkey=value\n");
}

}  // namespace
