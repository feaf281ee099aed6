#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

namespace testing_support {

// The user and group "nobody": an owner other than the one running the tests.
inline constexpr uid_t kNobody = 65534;

// What a write would change about a file: a replacement its inode, a write in place its
// modification time.
struct Identity {
  ino_t inode;
  std::int64_t modified;  // nanoseconds
  bool operator==(const Identity&) const = default;
};

inline Identity IdentityOf(const struct stat& status) {
  return {status.st_ino, status.st_mtim.tv_sec * 1'000'000'000LL + status.st_mtim.tv_nsec};
}

// The status of `path`, links followed; fails the test when there is none.
struct stat StatusOf(const std::string& path);

// The status of `path` itself, a link not followed; fails the test when there is none.
struct stat LinkStatusOf(const std::string& path);

// The most that a test reads of one file: far more than any test writes.
inline constexpr std::size_t kMaxTestFileBytes = std::size_t{1} << 30;

// A fresh directory under the system's temporary directory, removed with its content at the end.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
};

// Writes `content` to `path`, creating missing directories; fails the test on error.
void WriteFile(const std::string& path, const std::string& content, mode_t mode = 0644);

// The content of `path`, at most kMaxTestFileBytes of it, read by the tests' own means rather than
// the program's; never waits for a FIFO or a device. The error says why it cannot be read.
std::expected<std::string, std::string> ContentOf(const std::string& path);

// The content of `path`; fails the test on error.
std::string ReadFile(const std::string& path);

bool Exists(const std::string& path);

// The names in `directory`, sorted, without "." and "..".
std::string ListDirectory(const std::string& directory);

// Writes into `path` until its file system has no room left.
void FillFileSystem(const std::string& path);

// Copies the example board (boot environment, control and state files) under `root`, with the
// directory `run` where set commands take their lock, as on a board.
void CopyExampleBoard(const std::string& root);

}  // namespace testing_support
