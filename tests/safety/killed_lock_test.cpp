// A set command killed at each of its system calls in turn, as a power cut or the OOM killer could
// stop it anywhere: whatever point it reached while taking the lock, the lock afterwards is the
// same single file for every run, nothing is left beside it, and the next set works.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "internal/config/config.hpp"
#include "internal/files/path.hpp"
#include "internal/files/run_lock.hpp"
#include "internal/files/unique_fd.hpp"
#include "internal/storage/drusk_control.hpp"
#include "internal/storage/drusk_env.hpp"
#include "tests/support/board_test.hpp"
#include "tests/support/files.hpp"
#include "tests/support/process.hpp"
#include "tests/support/system_call_fault.hpp"

namespace {

using Kind = testing_support::FaultOutcome::Kind;
using testing_support::ListDirectory;

class KilledLockTest : public testing_support::BoardTest {
 protected:
  std::string lockPath() const { return config::DefaultConfig(root_.Path()).RunLockPath; }

  // Another run that takes the lock now meets the one this test holds.
  void expectTheLockExcludes() const {
    auto held =
        files::TakeRunLock(lockPath(), {std::chrono::seconds(1), std::chrono::seconds(1)}, "");
    ASSERT_TRUE(held.has_value() && held->Held()) << (held ? "" : held.error().error.text);
    const files::UniqueFd other(open(lockPath().c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(other.Valid());
    EXPECT_NE(flock(other.Get(), LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(errno, EWOULDBLOCK);
  }

  // The board's files still load.
  void expectTheBoardLoads() const {
    const auto env = storage::NewDruskEnvStorage(path("boot/druskEnv.txt"));
    EXPECT_TRUE(env.has_value()) << env.error().text;
    const auto control =
        storage::NewDruskControlStorage(path("etc/drusk-control/drusk-control.yml"));
    EXPECT_TRUE(control.has_value()) << control.error().text;
  }
};

TEST_F(KilledLockTest, AKillAtAnySystemCallLeavesOneLockForEveryRun) {
  if (testing_support::UnderEmulator()) GTEST_SKIP() << "the emulator's own calls would be counted";
  const std::string runDirectory = path("run");
  // The one entry that the lock makes in /run, and what that holds if it is a directory.
  const std::string relative = lockPath().substr(runDirectory.size() + 1);
  const std::string lockListing = relative.substr(0, relative.find('/')) + "\n";
  const bool inDirectory = relative.find('/') != std::string::npos;
  const std::vector<std::string> consoles = {"ttyS0", "ttyS1"};
  int call = 1;
  for (;; ++call) {
    SCOPED_TRACE("killed at system call " + std::to_string(call));
    // A lock file that others could open made the program swap it for a fresh one.
    chmod(lockPath().c_str(), 0644);
    const auto outcome = testing_support::RunWithFault(
        DRUSK_ROOTED_EXE, {root_.Path(), "set-console", consoles[call % 2]}, {call});
    if (outcome.kind == Kind::untraced) GTEST_SKIP() << "no process may be traced here";
    const std::string listing = ListDirectory(runDirectory);
    EXPECT_TRUE(listing.empty() || listing == lockListing) << listing;
    if (inDirectory && testing_support::Exists(files::DirectoryOf(lockPath()))) {
      const std::string inside = ListDirectory(files::DirectoryOf(lockPath()));
      EXPECT_TRUE(inside.empty() || inside == files::BaseNameOf(lockPath()) + "\n") << inside;
    }
    expectTheLockExcludes();
    expectTheBoardLoads();
    if (outcome.kind == Kind::ended || HasFailure()) break;
  }
  std::printf("killed at each of %d system calls\n", call - 1);
  const auto outcome = testing_support::RunTool(root_.Path(), {"set-console", "tty1"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(testing_support::RunTool(root_.Path(), {"get-console"}).out, "tty1\n");
}

}  // namespace
