#pragma once

#include <expected>
#include <string>

#include "internal/util/error.hpp"

namespace util {

// An exclusive advisory lock on a directory, held until this object goes away or the process
// ends, whichever comes first.
class DirectoryLock {
 public:
  DirectoryLock(DirectoryLock&& other) noexcept;
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  DirectoryLock& operator=(DirectoryLock&&) = delete;
  ~DirectoryLock();

 private:
  friend std::expected<DirectoryLock, Error> LockDirectory(const std::string& directory);
  explicit DirectoryLock(int fd) : fd_(fd) {}

  int fd_;
};

// Waits until no other holder has the lock on `directory`, then takes it. Creates no file; fails
// when the directory cannot be opened or the file system refuses the lock.
std::expected<DirectoryLock, Error> LockDirectory(const std::string& directory);

}  // namespace util
