/*
 * Checks the directory lock through a second flock on a separate open: the lock holds while its
 * object lives, a move does not release it, it leaves no entry in the directory, and open errors
 * come back as text.
 */
#include "internal/util/directory_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/files.hpp"

namespace {

using testing_support::ListDirectory;
using testing_support::TempDir;
using util::LockDirectory;

// Whether another holder could take the lock on `directory` right now. flock treats each open of
// the directory as a holder of its own, even in this process.
bool IsFree(const std::string& directory) {
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << directory;
  const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
  // EWOULDBLOCK is the only failure expected; any other errno fails the test.
  EXPECT_TRUE(free || errno == EWOULDBLOCK) << errno;
  close(fd);
  return free;
}

TEST(DirectoryLock, HoldsTheDirectoryUntilItGoesAway) {
  TempDir dir;
  testing_support::WriteFile(dir / "file", "kept");
  {
    auto lock = LockDirectory(dir.Path());
    ASSERT_TRUE(lock.has_value()) << lock.error().text;
    EXPECT_FALSE(IsFree(dir.Path()));
    // Moving leaves the lock held, as the next check shows.
    std::optional<util::DirectoryLock> moved(std::move(*lock));
    EXPECT_FALSE(IsFree(dir.Path()));
    // The moved-from object is still alive here, so freeing the lock depends on the moved-to
    // object alone.
    moved.reset();
    EXPECT_TRUE(IsFree(dir.Path()));
  }
  // Taking and dropping the lock added nothing to the directory.
  EXPECT_EQ(ListDirectory(dir.Path()), "file\n");
}

TEST(DirectoryLock, FailsWhenTheDirectoryCannotBeOpened) {
  TempDir dir;
  testing_support::WriteFile(dir / "file", "");
  // The error text is "open", the path and the reason in lower case.
  const struct {
    std::string path;
    std::string reason;
  } rows[] = {
      {dir / "missing", "no such file or directory"},
      {dir / "file", "not a directory"},
  };
  for (const auto& row : rows) {
    const auto lock = LockDirectory(row.path);
    ASSERT_FALSE(lock.has_value()) << row.path;
    EXPECT_EQ(lock.error().text, "open " + row.path + ": " + row.reason);
  }
}

}  // namespace
