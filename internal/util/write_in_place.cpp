/*
 * Writes a whole buffer to a file or other writable object, opened relative to a directory
 * descriptor. WriteInPlace opens the object with truncation, makes blocking writes after the open,
 * writes everything through WriteAll, syncs the data only for regular files and reports close
 * errors. Each failure becomes a SystemError that names `path`.
 */
#include "internal/util/write_in_place.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "internal/util/system_error.hpp"
#include "internal/util/unique_fd.hpp"

namespace util {

// Partial writes are resumed, and a write interrupted by a signal is retried. The result is 0 or
// the errno of the failing write.
int WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t count = write(fd, content.data(), content.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    content.remove_prefix(static_cast<std::size_t>(count));
  }
  return 0;
}

std::expected<void, Error> WriteInPlace(int at, const std::string& name, const std::string& path,
                                        std::string_view content,
                                        std::optional<mode_t> createMode) {
  // O_TRUNC discards the old content at open. Without `createMode` a missing file makes the open
  // fail. O_NONBLOCK makes opening a FIFO that has no reader fail instead of hanging.
  const int flags = O_WRONLY | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  UniqueFd fd(createMode ? openat(at, name.c_str(), flags | O_CREAT, *createMode)
                         : openat(at, name.c_str(), flags));
  if (!fd.Valid()) return std::unexpected(SystemError("open", path, errno));
  // Only the open must not wait for a reader; once there is one, writing waits for it as a plain
  // write would, instead of failing half-way when a pipe is full.
  const int status = fcntl(fd.Get(), F_GETFL);
  if (status < 0 || fcntl(fd.Get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
    return std::unexpected(SystemError("fcntl", path, errno));
  }
  if (const int error = WriteAll(fd.Get(), content); error != 0) {
    return std::unexpected(SystemError("write", path, error));
  }
  struct stat written {};
  // Only regular files are synced. If fstat fails, the sync is skipped without an error.
  if (fstat(fd.Get(), &written) == 0 && S_ISREG(written.st_mode) && fsync(fd.Get()) != 0) {
    return std::unexpected(SystemError("fsync", path, errno));
  }
  // A deferred write error can surface only at close, so an error from close is reported too.
  if (const int error = fd.Close(); error != 0) {
    return std::unexpected(SystemError("close", path, error));
  }
  return {};
}

}  // namespace util
