// What the command line shows when the parser handles an invocation itself: help, usage,
// unrecognised commands and flags, argument checks. No handler runs in any of these, so each row
// runs the program's own commands in this process and compares both streams byte for byte; the
// last test runs the real program to show that it prints the same.
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>

#include "internal/cmdline/execute.hpp"
#include "internal/user/cli/cli.hpp"
#include "tests/cli/texts.hpp"
#include "tests/support/files.hpp"
#include "tests/support/process.hpp"
#include "tests/support/test_names.hpp"

namespace {

using namespace cli_texts;

// `out` and `err` are the exact expected streams. A non-empty `err` also means Execute must report
// a failure.
struct Row {
  std::vector<std::string> args;
  std::string out;
  std::string err;
};

// A stream that collects what is written to it in memory.
class MemoryStream {
 public:
  // Members are initialised in declaration order, so `data_` and `size_` are already set before
  // `open_memstream` receives their addresses in this initialiser.
  MemoryStream() : file_(open_memstream(&data_, &size_)) {}
  // A copy would close the same stream and free the same buffer a second time.
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;
  // The stream is closed before the buffer is freed, because closing a memory stream can still
  // write to and update `data_`.
  ~MemoryStream() {
    std::fclose(file_);
    std::free(data_);
  }
  std::FILE* File() const { return file_; }
  // Flushing updates `data_` and `size_` to match what has been written. Copying by size keeps any
  // zero bytes in the text.
  std::string Text() {
    std::fflush(file_);
    return std::string(data_, size_);
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

// Brackets every word so that empty words and spaces stay visible in test names. For example, {"",
// "x"} becomes "drusk-control [] [x]".
std::string describe(const std::vector<std::string>& args) {
  std::string text = "drusk-control";
  for (const auto& arg : args) text += " [" + arg + "]";
  return text;
}

// Names each row after its command line in test listings.
void PrintTo(const Row& row, std::ostream* out) {
  *out << describe(row.args);
}

class ParserTest : public testing::TestWithParam<Row> {};

// What Execute prints for `args`, and whether it reported a failure.
struct Printed {
  std::string out;
  std::string err;
  bool failed = false;
};

// Commands are registered before every run, and registration_test shows that a repeated call
// changes nothing. Execute writes to the two memory streams in place of stdout and stderr. A false
// result means the parser reported a failure.
Printed execute(const std::vector<std::string>& args) {
  cli::RegisterCommands();
  MemoryStream out;
  MemoryStream err;
  const auto ran = cmdline::Execute(cli::RootCmd, args, {out.File(), err.File()});
  return {out.Text(), err.Text(), !ran};
}

// The parser reports a failure exactly when it complains: that decides the exit status.
TEST_P(ParserTest, PrintsExactly) {
  const Row& row = GetParam();
  const Printed printed = execute(row.args);
  SCOPED_TRACE(describe(row.args));
  EXPECT_EQ(printed.out, row.out);
  EXPECT_EQ(printed.err, row.err);
  // Ties the failure report to stderr: the run fails exactly when something was printed there.
  EXPECT_EQ(printed.failed, !row.err.empty());
}

// The "Did you mean this?" block, with its trailing blank line, appears only when there is at
// least one suggestion. unknownCommand("hel", {}) gives just the error line and the line pointing
// to --help.
std::string unknownCommand(const std::string& typed, const std::vector<std::string>& suggestions) {
  std::string text = "Error: unknown command \"" + typed + "\" for \"drusk-control\"\n";
  if (!suggestions.empty()) {
    text += "\nDid you mean this?\n";
    for (const auto& suggestion : suggestions) text += "\t" + suggestion + "\n";
    text += "\n";
  }
  return text + "Run 'drusk-control --help' for usage.\n";
}

const std::string kSetPinoutUsage = CommandUsage("set-pinout [pinout]", "set-pinout");
const std::string kSetLogLevelUsage =
    CommandUsage("set-kernel-log-level [log-level]", "set-kernel-log-level");
const std::string kHelpUsage =
    "Usage:\n  drusk-control help [command] [flags]\n\nFlags:\n  -h, --help   help for help\n";
// Written out whole because completion bash has a second flag, and CommandUsage only produces the
// help flag. The flag column is wider here to fit --no-descriptions.
const std::string kBashUsage =
    "Usage:\n  drusk-control completion bash [flags]\n\nFlags:\n"
    "  -h, --help              help for bash\n"
    "      --no-descriptions   disable completion descriptions\n";

// The program's message for a rejected level is followed by the command's usage and a blank line,
// like the other argument errors.
std::string invalidLevel(const std::string& level) {
  return "Error: недопустимый уровень логирования: " + level + "\n" + kSetLogLevelUsage + "\n";
}

// Every way of asking for help prints to stdout only. Words after a command named for help, such
// as "extra" or "foo", are ignored. An unknown topic goes to stderr with the root usage without
// flags, and each word is shown in backquotes. A word that itself contains a backquote is shown in
// double quotes instead.
INSTANTIATE_TEST_SUITE_P(
    Help, ParserTest,
    testing::Values(
        Row{{}, kRootHelp, ""}, Row{{"--help"}, kRootHelp, ""}, Row{{"-h"}, kRootHelp, ""},
        Row{{"help"}, kRootHelp, ""}, Row{{"--help=false"}, kRootHelp, ""},
        Row{{"--", "get-pinout"}, kRootHelp, ""},
        // An empty word and a lone "-" name no command: the root shows its help, as for no words.
        Row{{""}, kRootHelp, ""}, Row{{"-"}, kRootHelp, ""},
        Row{{"set-pinout", "--help"}, "Устанавливает pinout\n\n" + kSetPinoutUsage, ""},
        Row{{"help", "set-pinout"}, "Устанавливает pinout\n\n" + kSetPinoutUsage, ""},
        Row{{"help", "set-pinout", "extra"}, "Устанавливает pinout\n\n" + kSetPinoutUsage, ""},
        Row{{"-h", "set-pinout"}, "Устанавливает pinout\n\n" + kSetPinoutUsage, ""},
        Row{{"set-pinout", "2", "-h=true"}, "Устанавливает pinout\n\n" + kSetPinoutUsage, ""},
        Row{{"set-console", "--help"},
            "Устанавливает текущий консольный порт\n\n" +
                CommandUsage("set-console [console-type]", "set-console"),
            ""},
        Row{{"help", "help"}, kHelpHelp, ""}, Row{{"completion"}, kCompletionHelp, ""},
        Row{{"completion", "foo"}, kCompletionHelp, ""},
        Row{{"help", "completion", "foo"}, kCompletionHelp, ""},
        Row{{"help", "no-such-command"},
            "",
            "Unknown help topic [`no-such-command`]\n" + kRootUsageWithoutFlags},
        Row{{"help", "a`b", "c"},
            "",
            "Unknown help topic [\"a`b\" `c`]\n" + kRootUsageWithoutFlags}),
    testing_support::NumberedAfterPrint{});

// Suggestions appear in the order the commands are registered, not alphabetically as in the root
// help: "get" lists get-pinout first. A control byte in the typed word is printed escaped as \x01,
// not as itself.
INSTANTIATE_TEST_SUITE_P(
    UnknownCommands, ParserTest,
    testing::Values(
        Row{{"get-pinuot"}, "", unknownCommand("get-pinuot", {"get-pinout"})},
        Row{{"Get-Pinout"}, "", unknownCommand("Get-Pinout", {"get-pinout", "set-pinout"})},
        Row{{"get-pinot"}, "", unknownCommand("get-pinot", {"get-pinout", "set-pinout"})},
        Row{{"get"},
            "",
            unknownCommand("get",
                           {"get-pinout", "get-custom-port", "get-console", "get-boot-message",
                            "get-kernel-log-level", "get-i2c-fast-mode"})},
        Row{{"complet"}, "", unknownCommand("complet", {"completion"})},
        Row{{"hel"}, "", unknownCommand("hel", {})},
        Row{{"--help", "bogus"}, "", unknownCommand("bogus", {})},
        Row{{"порт\x01"}, "", unknownCommand("порт\\x01", {})}),
    testing_support::NumberedAfterPrint{});

// A word starting with "-" is read as a flag unless it follows "--". "-1" therefore fails as an
// unknown shorthand, while "-- -1" reaches the level check. The level must be a plain decimal, so
// "+3", "3.0", "8" and "256" are all refused. An unknown flag at the root prints the full root
// help, but after a command it prints only that command's usage.
INSTANTIATE_TEST_SUITE_P(
    ArgumentsAndFlags, ParserTest,
    testing::Values(
        Row{{"set-pinout"},
            "",
            "Error: requires at least 1 arg(s), only received 0\n" + kSetPinoutUsage + "\n"},
        Row{{"set-custom-port", "2"},
            "",
            "Error: requires at least 2 arg(s), only received 1\n" +
                CommandUsage("set-custom-port [customPort] [interface]", "set-custom-port") + "\n"},
        Row{{"set-i2c-fast-mode", "--", "1"},
            "",
            "Error: requires at least 2 arg(s), only received 1\n" +
                CommandUsage("set-i2c-fast-mode [i2c-order] [fast-mode]", "set-i2c-fast-mode") +
                "\n"},
        Row{{"set-kernel-log-level"},
            "",
            "Error: требуется указать уровень логирования\n" + kSetLogLevelUsage + "\n"},
        Row{{"set-kernel-log-level", "8"}, "", invalidLevel("8")},
        Row{{"set-kernel-log-level", "+3"}, "", invalidLevel("+3")},
        Row{{"set-kernel-log-level", "3.0"}, "", invalidLevel("3.0")},
        Row{{"set-kernel-log-level", "256"}, "", invalidLevel("256")},
        Row{{"set-kernel-log-level", ""}, "", invalidLevel("")},
        Row{{"set-kernel-log-level", "--", "-1"}, "", invalidLevel("-1")},
        Row{{"set-kernel-log-level", "-1"},
            "",
            "Error: unknown shorthand flag: '1' in -1\n" + kSetLogLevelUsage + "\n"},
        Row{{"get-custom-port", "-1"},
            "",
            "Error: unknown shorthand flag: '1' in -1\n" +
                CommandUsage("get-custom-port [custom-port]", "get-custom-port") + "\n"},
        Row{{"--version"}, "", "Error: unknown flag: --version\n" + kRootHelp + "\n"},
        Row{{"--version", "get-pinout"},
            "",
            "Error: unknown flag: --version\n" + CommandUsage("get-pinout", "get-pinout") + "\n"},
        Row{{"set-pinout", "---x"}, "", "Error: bad flag syntax: ---x\n" + kSetPinoutUsage + "\n"},
        Row{{"set-pinout", "--help=maybe"},
            "",
            "Error: invalid argument \"maybe\" for \"-h, --help\" flag: ParseBool: parsing "
            "\"maybe\": invalid syntax\n" +
                kSetPinoutUsage + "\n"},
        Row{{"help", "-x"}, "", "Error: unknown shorthand flag: 'x' in -x\n" + kHelpUsage + "\n"},
        Row{{"completion", "bash", "x"},
            "",
            "Error: unknown command \"x\" for \"drusk-control completion bash\"\n" + kBashUsage +
                "\n"}),
    testing_support::NumberedAfterPrint{});

// The boot environment file and each file under etc/drusk-control, with its name.
std::string boardFiles(const testing_support::TempDir& root) {
  // Puts each file under etc/drusk-control after a "--- name" header, in the order ListDirectory
  // lists them. Comparing this text before and after the runs shows whether any of those files was
  // changed, added or removed.
  std::string files = testing_support::ReadFile(root / "boot/druskEnv.txt");
  std::istringstream names(testing_support::ListDirectory(root / "etc/drusk-control"));
  for (std::string name; std::getline(names, name);) {
    files +=
        "\n--- " + name + "\n" + testing_support::ReadFile(root / ("etc/drusk-control/" + name));
  }
  return files;
}

// A command line that the parser refuses ends with status 2, apart from a run (0) and a failed
// operation (1), so that a script calling the tool wrongly stops there; a request for help or a
// completion script ends with 0. Either way the program prints what the parser gives and leaves
// the files alone.
TEST(ParserProcess, AWrongCommandLineEndsWithStatus2) {
  testing_support::TempDir root;
  testing_support::CopyExampleBoard(root.Path());
  const std::string before = boardFiles(root);
  const struct {
    std::vector<std::string> args;
    int status;
  } rows[] = {
      {{}, 0},
      {{"--help"}, 0},
      {{"help", "set-pinout"}, 0},
      {{"set-pinout", "2", "-h"}, 0},
      {{"completion"}, 0},
      {{"completion", "bash"}, 0},
      {{"completion", "zsh", "--no-descriptions"}, 0},
      {{"get-pinuot"}, 2},
      {{"set-pinout"}, 2},
      {{"set-custom-port", "2"}, 2},
      {{"set-kernel-log-level"}, 2},
      {{"set-kernel-log-level", "9"}, 2},
      {{"set-kernel-log-level", "abc"}, 2},
      {{"--version"}, 2},
      {{"set-console", "--force", "ttyS0"}, 2},
      {{"set-i2c-fast-mode", "-1", "true"}, 2},
      {{"set-pinout", "---x"}, 2},
      {{"set-pinout", "2", "--help=maybe"}, 2},
      {{"help", "no-such-command"}, 2},
      {{"completion", "bash", "x"}, 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(describe(row.args));
    // Each row runs the real program on the board and also runs in this process. The streams must
    // match byte for byte, and the exit status must match the row.
    const auto outcome = testing_support::RunTool(root.Path(), row.args);
    const Printed printed = execute(row.args);
    EXPECT_EQ(outcome.out, printed.out);
    EXPECT_EQ(outcome.err, printed.err);
    EXPECT_EQ(outcome.status, row.status);
  }
  // Checked once after all rows, so any row that wrote to the board shows up here.
  EXPECT_EQ(boardFiles(root), before);
}

// The program is copied under a different file name and given the board root as its first word.
// Its help and error texts still name drusk-control, not the name it was started under.
TEST(ParserNames, ACopyUnderAnotherNameStillCallsItselfDruskControl) {
  testing_support::TempDir root;
  testing_support::CopyExampleBoard(root.Path());
  const std::string copy = root / "board-tool";
  testing_support::WriteFile(copy, testing_support::ReadFile(DRUSK_ROOTED_EXE), 0755);
  const auto help = testing_support::RunBuiltProgram(copy, {root.Path(), "--help"});
  EXPECT_EQ(help.out, kRootHelp);
  const auto unknown = testing_support::RunBuiltProgram(copy, {root.Path(), "bogus"});
  EXPECT_EQ(unknown.err, unknownCommand("bogus", {}));
}

}  // namespace
