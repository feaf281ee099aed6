// Runs of the program at the same time: set commands wait for each other, so no change is lost,
// and other runs wait only briefly for a set, so that they never read a file half-written. The
// lock is a file in a root-only directory under /run (here under the board's root), which no
// other user can hold.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "internal/config/config.hpp"
#include "internal/files/path.hpp"
#include "internal/files/run_lock.hpp"
#include "internal/storage/drusk_control.hpp"
#include "internal/storage/drusk_env.hpp"
#include "tests/support/board_test.hpp"
#include "tests/support/fatal.hpp"
#include "tests/support/files.hpp"
#include "tests/support/process.hpp"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testing_support::FatalMessage;
using testing_support::kHang;
using testing_support::kNobody;
using testing_support::ListDirectory;
using testing_support::ReadFile;
using testing_support::RunTool;
using testing_support::StartTool;

constexpr int kCustomPorts = 27;
constexpr int kI2CBuses = 3;
const bool kInitialFastMode[kI2CBuses] = {true, false, true};
const std::string kWaiting = "Ожидание завершения другого запуска drusk-control...\n";

std::string portInterface(int port) {
  return "uart" + std::to_string(port);
}

// Sets an environment variable that the runs started meanwhile inherit.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) { setenv(name, value, 1); }
  ~ScopedEnvironment() { unsetenv(name_); }

 private:
  const char* name_;
};

// Holds an flock on `path` in a process of user nobody until it goes away.
class ForeignFlock {
 public:
  explicit ForeignFlock(const std::string& path) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      const int fd = setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0
                         ? open(path.c_str(), O_RDONLY | O_CLOEXEC)
                         : -1;
      if (fd >= 0 && flock(fd, LOCK_EX) == 0) (void)!write(ready[1], "x", 1);
      pause();
      _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    held_ = pid_ > 0 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
  }
  ForeignFlock(const ForeignFlock&) = delete;
  ForeignFlock& operator=(const ForeignFlock&) = delete;
  ~ForeignFlock() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  bool Held() const { return held_; }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

// Whether user nobody can open the file at `path` for reading.
bool nobodyOpens(const std::string& path) {
  const pid_t child = fork();
  if (child == 0) {
    const bool opened = setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 &&
                        setuid(kNobody) == 0 && open(path.c_str(), O_RDONLY | O_CLOEXEC) >= 0;
    _exit(opened ? 0 : 1);
  }
  int status = 1;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// The example board with a control file long enough for one run per custom port.
class RunLockTest : public testing_support::BoardTest {
 protected:
  RunLockTest() {
    std::string control = "pinout:\n    - uart3 spi1\ncustom_pinout:\n";
    for (int port = 1; port <= kCustomPorts; ++port) control += "    - old\n";
    control += "i2c_fast_mode:\n";
    for (const bool fastMode : kInitialFastMode)
      control += fastMode ? "    - true\n" : "    - false\n";
    testing_support::WriteFile(controlPath(), control);
  }

  std::string controlDirectory() const { return path("etc/drusk-control"); }
  std::string controlPath() const { return path("etc/drusk-control/drusk-control.yml"); }
  std::string lockPath() const { return config::DefaultConfig(root_.Path()).RunLockPath; }
  std::string lockDirectory() const { return files::DirectoryOf(lockPath()); }

  // Holds the run lock as another run would.
  files::RunLock holdLock() const {
    auto lock = files::TakeRunLock(lockPath(), {milliseconds(1000), seconds(1)}, "");
    EXPECT_TRUE(lock.has_value() && lock->Held());
    return std::move(*lock);
  }

  // Every board file and its content.
  std::string boardBytes() const {
    std::string bytes;
    for (const char* directory : {"boot", "etc/drusk-control"}) {
      for (const auto& entry : std::filesystem::directory_iterator(path(directory))) {
        bytes += entry.path().string() + ":\n" + ReadFile(entry.path().string());
      }
    }
    return bytes;
  }
};

TEST_F(RunLockTest, ConcurrentRunsKeepEveryChange) {
  const std::string etcListing = ListDirectory(controlDirectory());
  const std::string bootListing = ListDirectory(path("boot"));
  // A lock file that others could open made every run that found it swap it for a fresh one.
  testing_support::WriteFile(lockPath(), "", 0666);
  ASSERT_EQ(chmod(lockPath().c_str(), 0666), 0);
  std::vector<testing_support::StartedProcess> runs;
  for (int port = 1; port <= kCustomPorts; ++port) {
    runs.push_back(
        StartTool(root_.Path(), {"set-custom-port", std::to_string(port), portInterface(port)}));
  }
  for (int bus = 1; bus <= kI2CBuses; ++bus) {
    const char* flipped = kInitialFastMode[bus - 1] ? "false" : "true";
    runs.push_back(StartTool(root_.Path(), {"set-i2c-fast-mode", std::to_string(bus), flipped}));
  }
  for (std::size_t index = 0; index < runs.size(); ++index) {
    const auto outcome = runs[index].Wait();
    EXPECT_EQ(outcome.status, 0) << "run " << index;
    EXPECT_EQ(outcome.err.find("Ошибка"), std::string::npos) << "run " << index << outcome.err;
  }

  auto control = storage::NewDruskControlStorage(controlPath());
  ASSERT_TRUE(control.has_value()) << control.error().text;
  for (int port = 1; port <= kCustomPorts; ++port) {
    EXPECT_EQ(control->GetCustomPort(port).value_or("?"), portInterface(port)) << "port " << port;
  }
  auto env = storage::NewDruskEnvStorage(path("boot/druskEnv.txt"));
  ASSERT_TRUE(env.has_value()) << env.error().text;
  const auto overlays = env->GetOverlays();
  ASSERT_TRUE(overlays.has_value()) << overlays.error().text;
  for (int bus = 1; bus <= kI2CBuses; ++bus) {
    const bool flipped = !kInitialFastMode[bus - 1];
    EXPECT_EQ(control->GetI2CFastMode(bus).value_or(!flipped), flipped) << "bus " << bus;
    const std::string token = flipped ? "i2c" + std::to_string(bus) + "-fast-mode" : "";
    EXPECT_EQ(overlays->I2CFastMode[bus - 1], token) << "bus " << bus;
  }
  // No temporary file is left beside the board's files.
  EXPECT_EQ(ListDirectory(controlDirectory()), etcListing);
  EXPECT_EQ(ListDirectory(path("boot")), bootListing);
}

TEST_F(RunLockTest, ASetWaitsWhileAnotherHoldsTheLockAndSaysSo) {
  std::optional<files::RunLock> lock(holdLock());
  auto run = StartTool(root_.Path(), {"set-console", "ttyS2"});
  const bool said = run.AwaitError(kWaiting, kHang);
  // However long the wait, the run cannot end while the lock is held.
  const bool endedWhileHeld = run.Ended();
  lock.reset();
  const auto outcome = run.WaitAtMost(kHang);
  ASSERT_TRUE(said) << outcome.err;
  ASSERT_FALSE(endedWhileHeld) << "the run did not wait for the lock";
  EXPECT_EQ(outcome.err, kWaiting);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(RunTool(root_.Path(), {"get-console"}).out, "ttyS2\n");
}

TEST_F(RunLockTest, ASetThatWaitsTooLongEndsWithAFatalLineAndChangesNothing) {
  const auto lock = holdLock();
  const std::string before = boardBytes();
  const ScopedEnvironment shortWait("DRUSK_LOCK_WAIT_SECONDS", "2");
  const auto outcome = StartTool(root_.Path(), {"set-console", "ttyS2"}).WaitAtMost(kHang);
  ASSERT_TRUE(outcome.err.starts_with(kWaiting)) << outcome.err;
  EXPECT_EQ(FatalMessage(outcome.err.substr(kWaiting.size())),
            "Ошибка при ожидании другого запуска drusk-control: flock " + lockPath() +
                ": held by another run for 2 s");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(boardBytes(), before);
}

// A run that only reads waits for a set that holds the lock, but briefly and silently: one that
// holds it for long (here for ever) costs it at most its bound, and it reads all the same.
TEST_F(RunLockTest, NothingButASetWaitsLongOrSaysSo) {
  const auto lock = holdLock();
  const ScopedEnvironment shortWait("DRUSK_LOCK_WAIT_SECONDS", "2");
  // A command line that the parser refuses ends with status 2, without waiting either.
  const struct {
    std::vector<std::string> args;
    int status;
  } invocations[] = {
      {{}, 0},
      {{"--help"}, 0},
      {{"help", "set-console"}, 0},
      {{"set-console", "--help"}, 0},
      {{"set-console", "ttyS2", "-h"}, 0},
      {{"completion", "bash"}, 0},
      {{"__complete", "set-pinout", ""}, 0},
      {{"get-console"}, 0},
      {{"get-custom-port", "1"}, 0},
      {{"set-console"}, 2},
      {{"set-kernel-log-level", "9"}, 2},
      {{"set-console", "--bogus", "ttyS2"}, 2},
      {{"sett-console", "ttyS2"}, 2},
  };
  // All at once, so that the test waits for the bound once.
  std::vector<testing_support::StartedProcess> runs;
  for (const auto& invocation : invocations)
    runs.push_back(StartTool(root_.Path(), invocation.args));
  for (std::size_t index = 0; index < runs.size(); ++index) {
    std::string words;
    for (const auto& arg : invocations[index].args) words += " " + arg;
    const auto outcome = runs[index].WaitAtMost(kHang);
    EXPECT_EQ(outcome.err.find("другого запуска"), std::string::npos) << words << outcome.err;
    EXPECT_EQ(outcome.status, invocations[index].status) << words;
  }
  EXPECT_EQ(RunTool(root_.Path(), {"get-console"}).out, "serial\n");
}

// A file that cannot be replaced is written in place, where a get could meet it half-written: a
// get started meanwhile waits for the set and reads what the set leaves.
TEST_F(RunLockTest, AGetWaitsForASetThatIsWritingAFile) {
  const std::string env = path("boot/druskEnv.txt");
  const std::string before = ReadFile(env);
  std::optional<files::RunLock> lock(holdLock());
  testing_support::WriteFile(env, before.substr(0, before.find("console=")) + "console");
  auto get = StartTool(root_.Path(), {"get-console"});
  const bool waited = get.AwaitLockWait(kHang);
  std::string after = before;
  after.replace(after.find("console=serial"), 14, "console=ttyS2");
  testing_support::WriteFile(env, after);
  lock.reset();
  const auto outcome = get.WaitAtMost(kHang);
  EXPECT_TRUE(waited) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.out, "ttyS2\n");
  EXPECT_EQ(outcome.status, 0);
}

TEST_F(RunLockTest, AnotherUsersLockOnTheControlDirectoryStallsNothing) {
  // User nobody must reach the directory to lock it, as on a board.
  ASSERT_EQ(chmod(root_.Path().c_str(), 0755), 0);
  const ForeignFlock foreign(controlDirectory());
  if (!foreign.Held()) GTEST_SKIP() << "cannot run a process as user nobody here";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"get-console"}, {"set-console", "ttyS2"}}) {
    const auto outcome = StartTool(root_.Path(), args).WaitAtMost(kHang);
    EXPECT_EQ(outcome.status, 0) << args.front();
    EXPECT_EQ(outcome.err, "") << args.front();
  }
  EXPECT_EQ(StartTool(root_.Path(), {"get-console"}).WaitAtMost(kHang).out, "ttyS2\n");
}

TEST_F(RunLockTest, TheLockIsCreatedBySetsAloneAndOnlyItsOwnerMayOpenIt) {
  ASSERT_EQ(RunTool(root_.Path(), {"get-console"}).status, 0);
  ASSERT_EQ(RunTool(root_.Path(), {"--help"}).status, 0);
  EXPECT_FALSE(testing_support::Exists(lockDirectory()));
  ASSERT_EQ(RunTool(root_.Path(), {"set-console", "ttyS2"}).status, 0);
  const struct stat directory = testing_support::LinkStatusOf(lockDirectory());
  EXPECT_TRUE(S_ISDIR(directory.st_mode));
  EXPECT_EQ(directory.st_mode & 07777, 0700u);
  EXPECT_EQ(directory.st_uid, geteuid());
  const struct stat status = testing_support::LinkStatusOf(lockPath());
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_EQ(status.st_uid, geteuid());
}

// The lock file is never swapped for another, whatever its mode: a run that locked it keeps every
// later run out. Swapping a file that others could open let a set run beside one that held the
// old file, and its change be lost. No other user can open it anyway, since the directory keeps
// them out.
TEST_F(RunLockTest, TheLockFileIsKeptWhateverItsMode) {
  std::optional<files::RunLock> lock(holdLock());
  ASSERT_EQ(chmod(lockPath().c_str(), 0666), 0);
  const struct stat locked = testing_support::LinkStatusOf(lockPath());
  auto run = StartTool(root_.Path(), {"set-console", "ttyS2"});
  const bool said = run.AwaitError(kWaiting, kHang);
  const bool endedWhileHeld = run.Ended();
  if (geteuid() == 0) {
    ASSERT_EQ(chmod(root_.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(path("run").c_str(), 0755), 0);
    EXPECT_FALSE(nobodyOpens(lockPath())) << "another user may open the lock file";
  }
  lock.reset();
  const auto outcome = run.WaitAtMost(kHang);
  ASSERT_TRUE(said) << outcome.err;
  ASSERT_FALSE(endedWhileHeld) << "the run did not wait for the lock";
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(testing_support::LinkStatusOf(lockPath()).st_ino, locked.st_ino);
  EXPECT_EQ(ListDirectory(lockDirectory()), "lock\n");
}

// A lock directory that others could enter is made private; a lock file left at the lock's former
// place, /run/drusk-control.lock, is left alone.
TEST_F(RunLockTest, ALockDirectoryThatOthersCouldEnterIsMadePrivate) {
  ASSERT_EQ(mkdir(lockDirectory().c_str(), 0755), 0);
  ASSERT_EQ(chmod(lockDirectory().c_str(), 0755), 0);
  testing_support::WriteFile(path("run/drusk-control.lock"), "", 0644);
  const auto outcome = RunTool(root_.Path(), {"set-console", "ttyS2"});
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(testing_support::LinkStatusOf(lockDirectory()).st_mode & 07777, 0700u);
  EXPECT_EQ(ListDirectory(path("run")), "drusk-control\ndrusk-control.lock\n");
  EXPECT_EQ(testing_support::LinkStatusOf(path("run/drusk-control.lock")).st_mode & 07777, 0644u);
}

// A lock file that another user controls, or that cannot be made, would leave runs unguarded
// without a word: such a run ends before it loads anything.
TEST_F(RunLockTest, ALockFileThatCannotServeEndsTheRunAndChangesNothing) {
  struct Row {
    std::string name;
    void (*make)(const std::string& lock);
    std::string reason;  // "lock file " or "lock directory " and its path come first
    bool directory = false;
  };
  const Row rows[] = {
      {"another user's file",
       [](const std::string& lock) {
         testing_support::WriteFile(lock, "", 0600);
         ASSERT_EQ(chown(lock.c_str(), kNobody, kNobody), 0);
       },
       ": belongs to user 65534, not to user 0"},
      {"a symbolic link",
       [](const std::string& lock) {
         testing_support::WriteFile(lock + ".target", "", 0600);
         ASSERT_EQ(symlink((lock + ".target").c_str(), lock.c_str()), 0);
       },
       ": is a symbolic link"},
      {"a dangling symbolic link",
       [](const std::string& lock) { ASSERT_EQ(symlink("/nonexistent", lock.c_str()), 0); },
       ": is a symbolic link"},
      {"a FIFO", [](const std::string& lock) { ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0); },
       ": is not a regular file"},
      {"a directory", [](const std::string& lock) { ASSERT_EQ(mkdir(lock.c_str(), 0700), 0); },
       ": is a directory"},
      {"another user's directory",
       [](const std::string& lock) {
         ASSERT_EQ(chown(files::DirectoryOf(lock).c_str(), kNobody, kNobody), 0);
       },
       ": belongs to user 65534, not to user 0", true},
      {"a symbolic link to a directory",
       [](const std::string& lock) {
         const std::string directory = files::DirectoryOf(lock);
         std::filesystem::rename(directory, directory + ".target");
         ASSERT_EQ(symlink((directory + ".target").c_str(), directory.c_str()), 0);
       },
       ": is a symbolic link", true},
      {"a file",
       [](const std::string& lock) {
         const std::string directory = files::DirectoryOf(lock);
         std::filesystem::remove_all(directory);
         testing_support::WriteFile(directory, "", 0600);
       },
       ": is not a directory", true},
  };
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  for (const Row& row : rows) {
    std::filesystem::remove_all(path("run"));
    std::filesystem::create_directories(lockDirectory());
    row.make(lockPath());
    const std::string before = boardBytes();
    const auto outcome = StartTool(root_.Path(), {"set-console", "ttyS2"}).WaitAtMost(kHang);
    const std::string what =
        row.directory ? "lock directory " + lockDirectory() : "lock file " + lockPath();
    EXPECT_EQ(FatalMessage(outcome.err),
              "Ошибка при блокировке других запусков drusk-control: " + what + row.reason)
        << row.name;
    EXPECT_EQ(outcome.status, 1) << row.name;
    EXPECT_EQ(boardBytes(), before) << row.name;
  }
}

// Where /run exists but takes no new file, a run cannot be guarded either.
TEST_F(RunLockTest, ALockFileThatCannotBeCreatedEndsTheRun) {
  const std::vector<std::string> readOnlyRun = {"/usr/bin/unshare",
                                                "--mount",
                                                "/bin/sh",
                                                "-c",
                                                "mount --bind -o ro \"$0\" \"$0\" && exec \"$@\"",
                                                path("run")};
  std::vector<std::string> probe = readOnlyRun;
  probe.push_back("/bin/true");
  if (testing_support::RunProcess(probe.front(), {probe.begin() + 1, probe.end()}).status != 0) {
    GTEST_SKIP() << "no private mount namespace here";
  }
  const std::string before = boardBytes();
  const auto outcome =
      testing_support::RunToolThrough(readOnlyRun, root_.Path(), {"set-console", "ttyS2"});
  EXPECT_EQ(FatalMessage(outcome.err),
            "Ошибка при блокировке других запусков drusk-control: mkdir " + lockDirectory() +
                ": read-only file system");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(boardBytes(), before);
}

// A parent may leave SIGALRM blocked or ignored; the wait is timed all the same.
TEST_F(RunLockTest, TheWaitIsTimedWhateverSignalsTheRunInherits) {
  const auto lock = holdLock();
  const ScopedEnvironment shortWait("DRUSK_LOCK_WAIT_SECONDS", "2");
  testing_support::Inheritance careless;
  careless.blockedSignals = {SIGALRM};
  const auto outcome =
      StartTool(root_.Path(), {"set-console", "ttyS2"}, careless).WaitAtMost(kHang);
  EXPECT_TRUE(outcome.err.starts_with(kWaiting)) << outcome.err;
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(RunTool(root_.Path(), {"get-console"}).out, "serial\n");
}

// A notice that standard error cannot take is skipped, instead of ending the run by SIGPIPE.
TEST_F(RunLockTest, ANoticeThatCannotBeWrittenDoesNotEndTheRun) {
  const auto lock = holdLock();
  const ScopedEnvironment shortWait("DRUSK_LOCK_WAIT_SECONDS", "2");
  testing_support::Inheritance readerGone;
  readerGone.closedErrorPipe = true;
  const auto outcome =
      StartTool(root_.Path(), {"set-console", "ttyS2"}, readerGone).WaitAtMost(kHang);
  // It waited its full time and ended with its fatal line, which no one could read either.
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(RunTool(root_.Path(), {"get-console"}).out, "serial\n");
}

// Where no lock can be had, runs at the same time may lose each other's changes, as they would
// without a lock, but none may fail or break a file: none removes another's temporary file.
TEST_F(RunLockTest, UnlockedConcurrentRunsAllSucceedAndLeaveNoTemporaryFile) {
  std::filesystem::remove_all(path("run"));
  const std::string etcListing = ListDirectory(controlDirectory());
  const std::string bootListing = ListDirectory(path("boot"));
  std::vector<testing_support::StartedProcess> runs;
  for (int port = 1; port <= 12; ++port) {
    runs.push_back(
        StartTool(root_.Path(), {"set-custom-port", std::to_string(port), portInterface(port)}));
  }
  for (std::size_t index = 0; index < runs.size(); ++index) {
    const auto outcome = runs[index].WaitAtMost(kHang);
    EXPECT_EQ(outcome.status, 0) << "run " << index;
    EXPECT_EQ(outcome.err, "") << "run " << index;
  }
  const auto control = storage::NewDruskControlStorage(controlPath());
  EXPECT_TRUE(control.has_value()) << control.error().text;
  const auto env = storage::NewDruskEnvStorage(path("boot/druskEnv.txt"));
  EXPECT_TRUE(env.has_value()) << env.error().text;
  EXPECT_EQ(ListDirectory(controlDirectory()), etcListing);
  EXPECT_EQ(ListDirectory(path("boot")), bootListing);
}

TEST_F(RunLockTest, AMissingControlDirectoryFailsAsBefore) {
  std::filesystem::remove_all(controlDirectory());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"get-console"}, {"set-console", "ttyS2"}}) {
    const auto outcome = RunTool(root_.Path(), args);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(FatalMessage(outcome.err),
              "Ошибка при создании хранилища druskControlStorage: open " + controlPath() +
                  ": no such file or directory");
    EXPECT_EQ(outcome.status, 1);
  }
}

}  // namespace
