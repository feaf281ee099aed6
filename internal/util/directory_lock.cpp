#include "internal/util/directory_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "internal/util/system_error.hpp"

namespace util {

DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept : fd_(other.fd_) {
  other.fd_ = -1;
}

DirectoryLock::~DirectoryLock() {
  if (fd_ >= 0) close(fd_);
}

std::expected<DirectoryLock, Error> LockDirectory(const std::string& directory) {
  // flock on the directory itself needs no lock file, which could be left behind or go stale.
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(SystemError("open", directory, errno));
  DirectoryLock lock(fd);
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return std::unexpected(SystemError("flock", directory, errno));
  }
  return lock;
}

}  // namespace util
