// Files that would make a plain read hang or run out of memory end the run at once with a fatal
// line: a FIFO without a writer, a file bound to /dev/zero, a huge sparse file, an input that
// needs more memory than the run may have, and one whose errors would fill a screen many times.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/board_test.hpp"
#include "tests/support/fatal.hpp"
#include "tests/support/files.hpp"
#include "tests/support/hostile_files.hpp"
#include "tests/support/process.hpp"

namespace {

using testing_support::FatalMessage;

const std::string kStateFile = "etc/drusk-control/drusk-boot-message";
const std::string kControlFile = "etc/drusk-control/drusk-control.yml";
const std::string kEnvFile = "boot/druskEnv.txt";

const std::string kStateFailure = "При выполнении команды get-boot-message произошла ошибка: ";
const std::string kControlFailure = "Ошибка при создании хранилища druskControlStorage: ";
const std::string kEnvFailure = "Ошибка при создании хранилища druskEnvStorage: ";

class EndlessInputTest : public testing_support::BoardTest {
 protected:
  // Puts a symbolic link to `target` in place of the board file `relative`.
  void linkTo(const std::string& relative, const std::string& target) const {
    ASSERT_EQ(std::remove(path(relative).c_str()), 0);
    ASSERT_EQ(symlink(target.c_str(), path(relative).c_str()), 0);
  }

  // Puts a FIFO that nobody writes to in place of the board file `relative`.
  void fifoFor(const std::string& relative) const {
    ASSERT_EQ(std::remove(path(relative).c_str()), 0);
    ASSERT_EQ(mkfifo(path(relative).c_str(), 0644), 0);
  }

  void expectFatal(const std::vector<std::string>& args, const std::string& message) const {
    const auto outcome = testing_support::RunTool(root_.Path(), args);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(FatalMessage(outcome.err), message);
    EXPECT_EQ(outcome.status, 1);
  }
};

TEST_F(EndlessInputTest, AFileBoundToDevZeroIsRefusedAtItsBound) {
  linkTo(kStateFile, "/dev/zero");
  expectFatal({"get-boot-message"},
              kStateFailure + "read " + path(kStateFile) + ": file too large (more than 1 MiB)");
  linkTo(kControlFile, "/dev/zero");
  expectFatal({"--help"}, kControlFailure + "read " + path(kControlFile) +
                              ": file too large (more than 16 MiB)");
}

TEST_F(EndlessInputTest, AHugeSparseFileIsRefusedBeforeReading) {
  const int fd = open(path(kEnvFile).c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, off_t{3} << 30), 0);
  close(fd);
  expectFatal({"get-console"},
              kEnvFailure + "read " + path(kEnvFile) + ": file too large (more than 16 MiB)");
}

// A plain open waits for a writer; the run says instead that reading would have to wait.
TEST_F(EndlessInputTest, AFifoWithoutWriterIsAnErrorNotAWait) {
  fifoFor(kStateFile);
  expectFatal({"get-boot-message"},
              kStateFailure + "read " + path(kStateFile) + ": resource temporarily unavailable");
  fifoFor(kControlFile);
  expectFatal({"get-console"}, kControlFailure + "read " + path(kControlFile) +
                                   ": resource temporarily unavailable");
}

TEST_F(EndlessInputTest, RunningOutOfMemoryEndsInAFatalLine) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
  if (testing_support::UnderEmulator()) GTEST_SKIP() << "the limit would bind the emulator too";
  // Within the size bound, but the value alone needs most of the 20 MiB of address space.
  testing_support::WriteFile(path(kEnvFile),
                             "console=serial\nbig=" + std::string(std::size_t{15} << 20, 'a'));
  const std::string tool = root_ / "drusk-control";
  testing_support::WriteToolScript(tool, root_.Path());
  const auto outcome = testing_support::RunProcess(
      "/bin/sh", {"-c", "ulimit -v 20480 && exec \"$0\" get-console", tool});
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(FatalMessage(outcome.err), "Ошибка при выделении памяти: cannot allocate memory");
  EXPECT_EQ(outcome.status, 1);
}

// The fatal message lists the first ten values of the wrong type and counts the rest, instead of
// a line for each.
TEST_F(EndlessInputTest, ManyValuesOfTheWrongTypeGiveAShortMessage) {
  std::string yaml = "i2c_fast_mode: [";
  for (int i = 0; i < 100'000; ++i) yaml += "1, ";
  testing_support::WriteFile(path(kControlFile), yaml + "1]\n");
  const auto outcome = testing_support::RunTool(root_.Path(), {"get-console"});
  const std::string item =
      "\n  line 1: found number \"1\", expected true or false as an item of \"i2c_fast_mode\"";
  std::string message = kControlFailure + "yaml: the document has values of the wrong type:";
  for (int i = 0; i < 10; ++i) message += item;
  message += "\n  and 99991 more\n";
  ASSERT_GT(outcome.err.size(), message.size());
  EXPECT_EQ(outcome.err.substr(outcome.err.size() - message.size()), message);
  EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 12);
  EXPECT_EQ(outcome.status, 1);
}

// Lines of a few bytes, each a section, a key or an item, make the most bookkeeping per byte of a
// file. A set on 2 MiB of them stays within 40 times the file's size of address space (its
// resident memory within about 20 times, which bench/check_scaling.py follows); the readers before
// needed from 60 to 200 times, the type errors more.
TEST_F(EndlessInputTest, HostileShapesStayWithinTheirMemoryBound) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
  if (testing_support::UnderEmulator()) GTEST_SKIP() << "the limit would bind the emulator too";
  constexpr std::size_t kBytes = std::size_t{2} << 20;
  const std::string env = "console=serial\nloglevel=4\noverlays=1368GHz uart3\n";
  const std::string lists = "pinout: [x]\ni2c_fast_mode: [true, false, false]\n";
  struct Row {
    std::string name;
    std::string file;
    std::string content;
    std::vector<std::string> args;
    std::string error;  // the start of the fatal message, or empty
  };
  const std::vector<Row> rows = {
      {"sections",
       kEnvFile,
       hostile_files::FileOf(
           env, kBytes, [](std::size_t i) { return "[" + hostile_files::ShortName(i) + "]\n"; }),
       {"set-console", "ttyS1"},
       ""},
      {"keys",
       kEnvFile,
       hostile_files::FileOf(env, kBytes,
                             [](std::size_t i) { return hostile_files::ShortName(i) + "=\n"; }),
       {"set-console", "ttyS1"},
       ""},
      {"keys named -",
       kEnvFile,
       hostile_files::FileOf(env, kBytes, [](std::size_t) { return "-=\n"; }),
       {"set-console", "ttyS1"},
       ""},
      {"one-letter items",
       kControlFile,
       hostile_files::FileOf(
           "custom_pinout: [a", kBytes, [](std::size_t) { return ",a"; }, "]\n" + lists),
       {"set-custom-port", "1", "b"},
       ""},
      {"values of the wrong type",
       kControlFile,
       hostile_files::FileOf(
           "i2c_fast_mode: [1", kBytes, [](std::size_t) { return ",1"; }, "]\n"),
       {"get-console"},
       kControlFailure + "yaml: the document has values of the wrong type:"},
  };
  const std::string tool = root_ / "drusk-control";
  testing_support::WriteToolScript(tool, root_.Path());
  const std::string limit = std::to_string(40 * kBytes / 1024);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testing_support::CopyExampleBoard(root_.Path());
    testing_support::WriteFile(path(row.file), row.content);
    std::vector<std::string> args = {"-c", "ulimit -v " + limit + " && exec \"$0\" \"$@\"", tool};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const auto outcome = testing_support::RunProcess("/bin/sh", args);
    EXPECT_EQ(outcome.err.substr(std::min(outcome.err.size(), std::size_t{20}), row.error.size()),
              row.error);
    EXPECT_EQ(outcome.status, row.error.empty() ? 0 : 1);
  }
}

}  // namespace
