#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace files {

// Owns one file descriptor and closes it when it goes away; -1 owns nothing.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.fd, -1));
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }

  int Get() const { return fd; }
  bool Valid() const { return fd >= 0; }
  // Closes the descriptor owned so far (its result unchecked) and takes `replacement` instead.
  void Reset(int replacement = -1) {
    if (fd >= 0) close(fd);
    fd = replacement;
  }
  int Release() { return std::exchange(fd, -1); }
  // Closes the descriptor and gives close's errno, 0 on success.
  int Close() {
    const int owned = std::exchange(fd, -1);
    return owned < 0 || close(owned) == 0 ? 0 : errno;
  }

 private:
  int fd = -1;
};

}  // namespace files
