// The twelve commands end to end on a copy of the example board: what they print, what they
// change, and how a failure ends the process.
#include <gtest/gtest.h>

#include "tests/support/fatal.hpp"
#include "tests/support/files.hpp"
#include "tests/support/process.hpp"

namespace {

using testing_support::FatalMessage;
using testing_support::ReadFile;
using testing_support::RunTool;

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
  for (const Row& row : rows) {
    const auto outcome = run(row.args);
    SCOPED_TRACE(row.args.front());
    EXPECT_EQ(outcome.out, row.out);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
  }
}

TEST_F(CommandsTest, AGetPrintsATextExactlyAsStored) {
  testing_support::WriteFile(path("etc/drusk-control/drusk-boot-message"), "yes\n");
  EXPECT_EQ(run({"get-boot-message"}).out, "yes\n\n");
}

TEST_F(CommandsTest, FailuresEndInOneFatalLineWithStatusOne) {
  struct Row {
    std::vector<std::string> args;
    std::string message;
  };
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
    SCOPED_TRACE(row.args.front() + " " + row.args[1]);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(FatalMessage(outcome.err), row.message);
    EXPECT_EQ(outcome.status, 1);
  }
}

TEST_F(CommandsTest, AValueThatCannotBeWrittenOutIsAFailure) {
  const std::string tool = root_ / "drusk-control";
  testing_support::WriteToolScript(tool, root_.Path());
  const auto outcome =
      testing_support::RunProcess("/bin/sh", {"-c", "exec \"$0\" get-console >/dev/full", tool});
  EXPECT_EQ(FatalMessage(outcome.err),
            "Ошибка при выводе значения: write stdout: no space left on device");
  EXPECT_EQ(outcome.status, 1);
}

// Help and completion scripts count as output too: a script written to a full disk is a failure.
TEST_F(CommandsTest, HelpAndScriptsThatCannotBeWrittenOutAreAFailure) {
  const std::string tool = root_ / "drusk-control";
  testing_support::WriteToolScript(tool, root_.Path());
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

TEST_F(CommandsTest, AnUnloadableControlFileEndsEveryInvocation) {
  const std::string control = path("etc/drusk-control/drusk-control.yml");
  std::remove(control.c_str());
  std::remove(path("boot/druskEnv.txt").c_str());
  for (const auto& args : std::vector<std::vector<std::string>>{{"--help"}, {"bogus"}, {}}) {
    const auto outcome = run(args);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(FatalMessage(outcome.err),
              "Ошибка при создании хранилища druskControlStorage: open " + control +
                  ": no such file or directory");
    EXPECT_EQ(outcome.status, 1);
  }
}

TEST_F(CommandsTest, AnUnloadableBootEnvironmentEndsEveryInvocation) {
  const std::string env = path("boot/druskEnv.txt");
  std::remove(env.c_str());
  const auto outcome = run({"set-pinout"});
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(FatalMessage(outcome.err), "Ошибка при создании хранилища druskEnvStorage: open " +
                                           env + ": no such file or directory");
  EXPECT_EQ(outcome.status, 1);
}

TEST_F(CommandsTest, HelpNeedsNoStateFiles) {
  for (const char* name : {"drusk-board-version", "drusk-throttling-profile", "drusk-pinout",
                           "drusk-freq", "drusk-jumper-status", "drusk-boot-message"}) {
    std::remove(path(std::string("etc/drusk-control/") + name).c_str());
  }
  const auto outcome = run({"--help"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_NE(outcome.out.find("Usage:"), std::string::npos);
}

}  // namespace
