// The twelve commands end to end on a copy of the example board: what they print, what they
// change, and how a failure ends the process.
#include <gtest/gtest.h>

#include <filesystem>

#include "internal/util/replace_all.hpp"
#include "tests/support/fatal.hpp"
#include "tests/support/files.hpp"
#include "tests/support/process.hpp"

namespace {

using testing_support::FatalMessage;
using testing_support::ReadFile;
using testing_support::RunTool;

// Each test runs the tool against its own temporary copy of the example board; path() turns a
// board-relative path into a path under that root.
class CommandsTest : public testing::Test {
 protected:
  CommandsTest() { testing_support::CopyExampleBoard(root_.Path()); }

  std::string path(const std::string& relative) const { return root_ / relative; }
  testing_support::Outcome run(const std::vector<std::string>& args) const {
    return RunTool(root_.Path(), args);
  }

  testing_support::TempDir root_;
};

TEST_F(CommandsTest, GetCommandsPrintOneValueLine) {
  struct Row {
    std::vector<std::string> args;
    std::string out;
  };
  // Words after the expected arguments are ignored, "+02" selects port 2, a port stored as empty
  // prints an empty line, and "--help=false" is taken as a flag value rather than a request for
  // help.
  const Row rows[] = {
      {{"get-pinout"}, "1\n"},
      {{"get-pinout", "extra", "words"}, "1\n"},
      {{"get-console"}, "serial\n"},
      {{"get-kernel-log-level"}, "4\n"},
      {{"get-custom-port", "1"}, "uart3\n"},
      {{"get-custom-port", "+02"}, "spi1\n"},
      {{"get-custom-port", "3"}, "\n"},
      {{"get-i2c-fast-mode", "1"}, "true\n"},
      {{"get-i2c-fast-mode", "2"}, "false\n"},
      {{"get-boot-message"}, "false\n"},
      {{"get-console", "--help=false"}, "serial\n"},
  };
  // Every row must print exactly its line, write nothing to stderr and exit with 0.
  for (const Row& row : rows) {
    const auto outcome = run(row.args);
    SCOPED_TRACE(row.args.front());
    EXPECT_EQ(outcome.out, row.out);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
  }
}

TEST_F(CommandsTest, AGetPrintsATextExactlyAsStored) {
  // The stored text keeps its own line break and the get adds one more, so "yes\n" prints as
  // "yes\n\n".
  testing_support::WriteFile(path("etc/drusk-control/drusk-boot-message"), "yes\n");
  EXPECT_EQ(run({"get-boot-message"}).out, "yes\n\n");
}

TEST_F(CommandsTest, FailuresEndInOneFatalLineWithStatusOne) {
  struct Row {
    std::vector<std::string> args;
    std::string message;
  };
  // Conversion failures name the argument that failed and carry the parser's own message: a
  // leading space, "0x1" and a 20-digit number are all rejected. "Custom" with a capital letter is
  // not taken as custom, so it goes to the number parse and fails there.
  const Row rows[] = {
      {{"get-custom-port", "two"},
       "Ошибка преобразования custom-port в целое число: ParseInt: parsing \"two\": invalid "
       "syntax"},
      {{"get-custom-port", "99999999999999999999"},
       "Ошибка преобразования custom-port в целое число: ParseInt: parsing "
       "\"99999999999999999999\": value out of range"},
      {{"set-custom-port", " 1", "x"},
       "Ошибка преобразования customPort в целое число: ParseInt: parsing \" 1\": invalid syntax"},
      {{"get-i2c-fast-mode", "0x1"},
       "Ошибка преобразования i2c-order в целое число: ParseInt: parsing \"0x1\": invalid syntax"},
      {{"set-i2c-fast-mode", "x", "yes"},
       "Ошибка преобразования i2c-order в целое число: ParseInt: parsing \"x\": invalid syntax"},
      {{"set-i2c-fast-mode", "2", "yes"},
       "Ошибка преобразования fast-mode в bool: ParseBool: parsing \"yes\": invalid syntax"},
      {{"get-custom-port", "4"},
       "При выполнении команды get-custom-port произошла ошибка: данный порт не доступен"},
      {{"set-pinout", "9"},
       "При выполнении команды set-pinout произошла ошибка: данная распиновка не доступна"},
      {{"set-pinout", "Custom"},
       "При выполнении команды set-pinout произошла ошибка: ParseInt: parsing \"Custom\": "
       "invalid syntax"},
  };
  for (const Row& row : rows) {
    const auto outcome = run(row.args);
    // The trace reads args[1], so every row must have at least two words.
    SCOPED_TRACE(row.args.front() + " " + row.args[1]);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(FatalMessage(outcome.err), row.message);
    EXPECT_EQ(outcome.status, 1);
  }
}

TEST_F(CommandsTest, AValueThatCannotBeWrittenOutIsAFailure) {
  // The tool is wrapped in a script at the board root so a shell can run it with stdout sent to
  // /dev/full, where every write fails with no space left on device.
  const std::string tool = root_ / "drusk-control";
  testing_support::WriteToolScript(tool, root_.Path());
  // With sh -c, the word after the script becomes $0, and exec replaces the shell, so the status
  // checked is the tool's own.
  const auto outcome =
      testing_support::RunProcess("/bin/sh", {"-c", "exec \"$0\" get-console >/dev/full", tool});
  // A failed value write uses a different message prefix from the one expected for help and
  // completion output in the next test.
  EXPECT_EQ(FatalMessage(outcome.err),
            "Ошибка при выводе значения: write stdout: no space left on device");
  EXPECT_EQ(outcome.status, 1);
}

// Help and completion scripts count as output too: a script written to a full disk is a failure.
TEST_F(CommandsTest, HelpAndScriptsThatCannotBeWrittenOutAreAFailure) {
  const std::string tool = root_ / "drusk-control";
  testing_support::WriteToolScript(tool, root_.Path());
  // Covers help by flag, by word and by -h, each completion shell, and the __complete entry; the
  // shell splits each string into words, and '' passes an empty last word.
  for (const std::string args :
       {"--help", "help", "help set-pinout", "set-pinout -h", "completion", "completion bash",
        "completion zsh", "completion fish", "completion powershell",
        "completion bash --no-descriptions", "__complete get-c", "__complete set-pinout ''"}) {
    const auto outcome =
        testing_support::RunProcess("/bin/sh", {"-c", "exec \"$0\" " + args + " >/dev/full", tool});
    EXPECT_EQ(FatalMessage(outcome.err), "Ошибка при выводе: write stdout: no space left on device")
        << args;
    EXPECT_EQ(outcome.status, 1) << args;
  }
}

TEST_F(CommandsTest, StateFileCommandsWorkOnRealFiles) {
  // The extra word is ignored; the file holds "true" with no line break, while the get prints it
  // with one.
  ASSERT_EQ(run({"set-boot-message", "true", "ignored"}).status, 0);
  EXPECT_EQ(ReadFile(path("etc/drusk-control/drusk-boot-message")), "true");
  EXPECT_EQ(run({"get-boot-message"}).out, "true\n");
}

TEST_F(CommandsTest, AMissingStateFileIsReportedAndNeverCreated) {
  const std::string bootMessage = path("etc/drusk-control/drusk-boot-message");
  std::remove(bootMessage.c_str());
  const auto set = run({"set-boot-message", "true"});
  EXPECT_EQ(FatalMessage(set.err),
            "При выполнении команды set-boot-message произошла ошибка: stat " + bootMessage +
                ": no such file or directory");
  EXPECT_EQ(set.status, 1);
  // The set fails on stat and must not create the file; the get then fails on open, so the two
  // commands report different system calls.
  EXPECT_FALSE(testing_support::Exists(bootMessage));
  const auto get = run({"get-boot-message"});
  EXPECT_EQ(FatalMessage(get.err),
            "При выполнении команды get-boot-message произошла ошибка: open " + bootMessage +
                ": no such file or directory");
}

TEST_F(CommandsTest, ExtraArgumentsAreIgnored) {
  ASSERT_EQ(run({"set-console", "ttyS0", "extra"}).status, 0);
  EXPECT_EQ(run({"get-console"}).out, "ttyS0\n");
}

// A board whose file does not load, and what every invocation on it must report.
struct LoadFailure {
  // Paths relative to the board root, removed before any invocation runs.
  std::vector<std::string> removed;  // the board's files removed first
  // An empty string keeps the example board's boot environment file as it is.
  std::string environment;           // written as the boot environment unless empty
  std::vector<std::vector<std::string>> invocations;
  // Replaced with the temporary root's path before the comparison, since that path differs on
  // every run.
  std::string message;  // the fatal line's message; "@ROOT@" stands for the board's root
};

// Start-up loads both files before it looks at the words, so nothing, help included, runs on a
// board whose files do not load.
TEST(StartUp, AFileThatDoesNotLoadEndsEveryInvocation) {
  const std::string control = "etc/drusk-control/drusk-control.yml";
  const std::string env = "boot/druskEnv.txt";
  // With both files removed, the control storage error is the one reported, even for help, an
  // unknown word or no words at all. An unclosed section header is reported with the file path and
  // its line number 2.
  const std::vector<LoadFailure> rows = {
      {{control, env},
       "",
       {{"--help"}, {"bogus"}, {}},
       "Ошибка при создании хранилища druskControlStorage: open @ROOT@/" + control +
           ": no such file or directory"},
      {{env},
       "",
       {{"set-pinout"}},
       "Ошибка при создании хранилища druskEnvStorage: open @ROOT@/" + env +
           ": no such file or directory"},
      {{},
       "console=ttyS0\n[board\n",
       {{"--help"}},
       "Ошибка при создании хранилища druskEnvStorage: @ROOT@/" + env +
           ":2: section header has no closing \"]\": \"[board\""},
  };
  for (const LoadFailure& row : rows) {
    // Each row needs a board of its own, because rows remove or replace different files.
    testing_support::TempDir root;
    testing_support::CopyExampleBoard(root.Path());
    for (const std::string& file : row.removed) std::remove((root / file).c_str());
    if (!row.environment.empty()) testing_support::WriteFile(root / env, row.environment);
    for (const auto& args : row.invocations) {
      SCOPED_TRACE(testing::PrintToString(args) + " " + row.message);
      const auto outcome = RunTool(root.Path(), args);
      EXPECT_EQ(outcome.out, "");
      EXPECT_EQ(FatalMessage(outcome.err), util::ReplaceAll(row.message, "@ROOT@", root.Path()));
      EXPECT_EQ(outcome.status, 1);
    }
  }
}

// Every file of the board under `root` but `except` is as in the example board, and no file was
// added.
void ExpectExampleBoardBut(const std::string& root, const std::string& except) {
  // Walks the example board: directories are compared by listing, so a file added to the board
  // shows up, and files are compared by bytes except the one named; an empty `except` compares
  // every file.
  const std::filesystem::path example = std::string(DRUSK_SOURCE_DIR) + "/examples/board";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(example)) {
    const std::string relative = entry.path().lexically_relative(example).string();
    if (entry.is_directory()) {
      EXPECT_EQ(testing_support::ListDirectory(root + "/" + relative),
                testing_support::ListDirectory(entry.path().string()))
          << relative;
    } else if (relative != except) {
      EXPECT_EQ(ReadFile(root + "/" + relative), ReadFile(entry.path().string())) << relative;
    }
  }
}

// The set reads the other two buses before it writes: with fewer than three flags it fails with
// both files as they were, instead of leaving the new flag in the control file alone.
TEST(SetI2CFastMode, AControlFileWithFewerThanThreeFlagsIsRefusedBeforeAnyWrite) {
  // A minimal control file with one or two flags replaces the example one for each case.
  for (const std::string flags : {"[false]", "[false, true]"}) {
    SCOPED_TRACE(flags);
    testing_support::TempDir root;
    testing_support::CopyExampleBoard(root.Path());
    const std::string control = root / "etc/drusk-control/drusk-control.yml";
    const std::string content = "pinout: [a]\ncustom_pinout: [x]\ni2c_fast_mode: " + flags + "\n";
    testing_support::WriteFile(control, content);
    // Every bus fails with the same message, including bus 1 whose flag exists, because the set
    // reads all three flags before any write.
    for (const std::string bus : {"1", "2", "3"}) {
      const auto outcome = RunTool(root.Path(), {"set-i2c-fast-mode", bus, "true"});
      EXPECT_EQ(outcome.out, "");
      EXPECT_EQ(FatalMessage(outcome.err),
                "При выполнении команды set-i2c-fast-mode произошла ошибка: данная шина I2C не "
                "доступна");
      EXPECT_EQ(outcome.status, 1);
    }
    // The control file must still hold exactly the text written above, and every other file must
    // match the example board, so the boot environment file was not touched either.
    EXPECT_EQ(ReadFile(control), content);
    ExpectExampleBoardBut(root.Path(), "etc/drusk-control/drusk-control.yml");
  }
}

// A state file that a set of two files writes last is checked before the boot environment file
// changes: a missing one fails the set with nothing written and nothing created.
TEST_F(CommandsTest, ASetOfTwoFilesWhoseStateFileIsMissingWritesNothing) {
  // Both a numbered pin-out and "custom" are checked, and both fail on stat of the removed state
  // file.
  for (const std::string pinout : {"2", "custom"}) {
    SCOPED_TRACE(pinout);
    const std::string state = path("etc/drusk-control/drusk-pinout");
    std::remove(state.c_str());
    const auto outcome = run({"set-pinout", pinout});
    EXPECT_EQ(FatalMessage(outcome.err),
              "При выполнении команды set-pinout произошла ошибка: stat " + state +
                  ": no such file or directory");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_FALSE(testing_support::Exists(state));
    // Restores the state file from the example board so the comparison can cover every file, and
    // the next iteration starts from a complete board.
    testing_support::WriteFile(state, ReadFile(std::string(DRUSK_SOURCE_DIR) +
                                               "/examples/board/etc/drusk-control/drusk-pinout"));
    ExpectExampleBoardBut(root_.Path(), "");
  }
}

TEST_F(CommandsTest, HelpNeedsNoStateFiles) {
  // Help must succeed with all of these state files removed, so printing it reads none of them.
  for (const char* name : {"drusk-board-version", "drusk-throttling-profile", "drusk-pinout",
                           "drusk-freq", "drusk-jumper-status", "drusk-boot-message"}) {
    std::remove(path(std::string("etc/drusk-control/") + name).c_str());
  }
  const auto outcome = run({"--help"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  // Only the presence of "Usage:" is checked, not the full help text.
  EXPECT_NE(outcome.out.find("Usage:"), std::string::npos);
}

}  // namespace
