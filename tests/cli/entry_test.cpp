// The installed program's own entry, which the rooted test program does not share: it runs from a
// board tree made the root directory, so that its fixed paths land in the tree.
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/cli/texts.hpp"
#include "tests/support/files.hpp"

namespace {

constexpr int kCannotChangeRoot = 77;

#ifdef DRUSK_STATIC_EXE
constexpr const char* kStaticExe = DRUSK_STATIC_EXE;
#else
constexpr const char* kStaticExe = nullptr;
#endif

// Runs the program at `tree`/drusk-control with `tree` as the root directory and no words at all
// in its argument list, not even its name; what it writes goes to `tree`/out and `tree`/err.
// Gives the exit status, -1 after a signal, or kCannotChangeRoot.
int runWithEmptyArgv(const testing_support::TempDir& tree) {
  const std::string out = tree / "out";
  const std::string err = tree / "err";
  const pid_t pid = fork();
  if (pid == 0) {
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (outFd < 0 || errFd < 0) _exit(127);
    // Without root, a user namespace of its own still lets the child change its root.
    if (chroot(tree.Path().c_str()) != 0 &&
        (unshare(CLONE_NEWUSER) != 0 || chroot(tree.Path().c_str()) != 0)) {
      _exit(kCannotChangeRoot);
    }
    if (chdir("/") != 0) _exit(127);
    dup2(outFd, 1);
    dup2(errFd, 2);
    char* const argv[] = {nullptr};
    char* const envp[] = {nullptr};
    execve("/drusk-control", argv, envp);
    _exit(127);
  }
  int wstatus = 0;
  if (pid < 0 || waitpid(pid, &wstatus, 0) != pid) return -2;
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

// Older kernels start a program with argc 0 when its argument list is empty (newer ones pass one
// empty word); either way it runs as if no words followed its name.
TEST(Entry, AnEmptyArgumentListIsNoArguments) {
  if (kStaticExe == nullptr) {
    GTEST_SKIP() << "needs a static drusk-control that this machine runs itself";
  }
  testing_support::TempDir tree;
  testing_support::CopyExampleBoard(tree.Path());
  testing_support::WriteFile(tree / "drusk-control", testing_support::ReadFile(kStaticExe), 0755);
  const int status = runWithEmptyArgv(tree);
  if (status == kCannotChangeRoot) GTEST_SKIP() << "changing the root directory is not permitted";
  EXPECT_EQ(testing_support::ReadFile(tree / "err"), "");
  EXPECT_EQ(testing_support::ReadFile(tree / "out"), cli_texts::kRootHelp);
  EXPECT_EQ(status, 0);
}

}  // namespace
