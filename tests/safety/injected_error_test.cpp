// Set commands whose system calls fail one at a time, each with an input/output error, as a
// failing disk could make any of them fail: whichever failed, every file of the board holds its
// old or its new content, all of them the new one when the run reports success, and no temporary
// file stays behind.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/board_test.hpp"
#include "tests/support/files.hpp"
#include "tests/support/process.hpp"
#include "tests/support/system_call_fault.hpp"

namespace {

using Kind = testing_support::FaultOutcome::Kind;
using testing_support::ListDirectory;
using testing_support::ReadFile;
using Contents = std::map<std::string, std::string>;  // relative path -> content

const std::vector<std::string> kDirectories = {"boot", "etc/drusk-control"};

std::string names(const Contents& contents) {
  std::string text;
  for (const auto& [file, content] : contents) text += file + "\n";
  return text;
}

class InjectedErrorTest : public testing_support::BoardTest {
 protected:
  // Every file of the board's directories and its content.
  Contents board(const std::string& root) const {
    Contents contents;
    for (const auto& directory : kDirectories) {
      for (const auto& entry : std::filesystem::directory_iterator(root + "/" + directory)) {
        contents[directory + "/" + entry.path().filename().string()] =
            ReadFile(entry.path().string());
      }
    }
    return contents;
  }

  void restore(const Contents& contents) const {
    for (const auto& [file, content] : contents) testing_support::WriteFile(path(file), content);
  }
};

TEST_F(InjectedErrorTest, AFailedSystemCallLosesNoFileAndLeavesNoTemporaryFile) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' runtime makes system calls of its own, and one that fails "
                  "there can end the run before the program starts";
#endif
  if (testing_support::UnderEmulator()) GTEST_SKIP() << "the emulator's own calls would be counted";
  const Contents before = board(root_.Path());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"set-console", "ttyS0"}, {"set-pinout", "2"}}) {
    testing_support::TempDir reference;
    testing_support::CopyExampleBoard(reference.Path());
    ASSERT_EQ(testing_support::RunTool(reference.Path(), args).status, 0);
    const Contents after = board(reference.Path());
    std::vector<std::string> words = {root_.Path()};
    words.insert(words.end(), args.begin(), args.end());
    int call = 1;
    for (;; ++call) {
      SCOPED_TRACE(args.front() + ", system call " + std::to_string(call) + " failed");
      restore(before);
      const auto outcome = testing_support::RunWithFault(DRUSK_ROOTED_EXE, words, {call, EIO});
      if (outcome.kind == Kind::untraced) GTEST_SKIP() << "no process may be traced here";
      const Contents now = board(root_.Path());
      ASSERT_EQ(names(now), names(before)) << "a temporary file stayed";
      for (const auto& [file, content] : now) {
        EXPECT_TRUE(content == before.at(file) || content == after.at(file)) << file;
        if (outcome.status == 0) {
          EXPECT_EQ(content, after.at(file)) << file << ": the run reported success";
        }
      }
      if (outcome.kind == Kind::ended || HasFailure()) break;
    }
    std::printf("%s: each of %d system calls failed in turn\n", args.front().c_str(), call - 1);
  }
}

}  // namespace
