// A file system or device that answers a write with 0 (no byte taken, no error): a set fails with
// an error instead of trying again for ever, and the file keeps its old content; so does output
// that cannot be written.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fatal.hpp"
#include "tests/support/files.hpp"
#include "tests/support/process.hpp"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;

// take-nothing's status where the system cannot filter system calls.
constexpr int kCannotFilter = 77;

// The example board, where writes will take nothing.
class ZeroWriteTest : public testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers tell readable memory by writing it to a pipe, which would "
                    "take nothing";
#endif
    if (testing_support::UnderEmulator()) GTEST_SKIP() << "the emulator filters no system calls";
    testing_support::CopyExampleBoard(root_.Path());
    before_ = ReadFile(file_);
  }

  TempDir root_;
  const std::string file_ = root_ / "etc/drusk-control/drusk-boot-message";
  std::string before_;
};

TEST_F(ZeroWriteTest, AWriteThatTakesNothingFailsTheSet) {
  const auto outcome =
      testing_support::StartProcess(DRUSK_TAKE_NOTHING_EXE,
                                    {DRUSK_ROOTED_EXE, root_.Path(), "set-boot-message", "true"})
          .WaitAtMost(testing_support::kHang);
  if (outcome.status == kCannotFilter) GTEST_SKIP() << "system calls cannot be filtered here";
  EXPECT_EQ(testing_support::FatalMessage(outcome.err),
            "При выполнении команды set-boot-message произошла ошибка: write " + file_ +
                ": input/output error");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(ReadFile(file_), before_);
  EXPECT_EQ(testing_support::ListDirectory(root_ / "etc/drusk-control"),
            testing_support::ListDirectory(std::string(DRUSK_SOURCE_DIR) +
                                           "/examples/board/etc/drusk-control"));
}

// Output that the system answers with 0 as well: the value, the help or the fatal line cannot be
// written, and the run ends instead of trying again for ever: with status 1, or 2 for a refused
// command line, whose usage it could not print either.
TEST_F(ZeroWriteTest, OutputThatTakesNothingEndsTheRun) {
  const std::vector<std::vector<std::string>> invocations = {
      {"get-console"},
      {"--help"},
      {"set-console", "--bogus"},
      {"set-boot-message", "true"},
  };
  for (const auto& args : invocations) {
    SCOPED_TRACE(args.front());
    std::vector<std::string> words = {"--output", DRUSK_ROOTED_EXE, root_.Path()};
    words.insert(words.end(), args.begin(), args.end());
    const auto outcome = testing_support::StartProcess(DRUSK_TAKE_NOTHING_EXE, words)
                             .WaitAtMost(testing_support::kHang);
    if (outcome.status == kCannotFilter) GTEST_SKIP() << "system calls cannot be filtered here";
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, args.front() == "set-console" ? 2 : 1);
  }
  EXPECT_EQ(ReadFile(file_), before_);
}

}  // namespace
