#include "internal/files/write_in_place.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "internal/files/ignored_signal.hpp"
#include "internal/files/rewrite_regular_file.hpp"
#include "internal/files/unique_fd.hpp"
#include "internal/files/write_all.hpp"
#include "internal/util/system_error.hpp"

namespace files {

namespace {

// The largest old content kept in memory to be put back after a failed write; a larger file is
// written all the same, without that chance.
constexpr std::size_t kMaxKeptBytes = std::size_t{64} << 20;

// Opens the file for writing, never truncating it.
std::expected<UniqueFd, util::Error> openForWriting(int at, const std::string& name,
                                                    const std::string& path,
                                                    std::optional<mode_t> createMode) {
  const int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  UniqueFd fd(createMode ? openat(at, name.c_str(), flags | O_CREAT, *createMode)
                         : openat(at, name.c_str(), flags));
  if (!fd.Valid()) return std::unexpected(util::SystemError("open", path, errno));
  // Only the open must not wait for a reader; once there is one, writing waits for it as a plain
  // write would, instead of failing half-way when a pipe is full.
  const int status = fcntl(fd.Get(), F_GETFL);
  if (status < 0 || fcntl(fd.Get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
    return std::unexpected(util::SystemError("fcntl", path, errno));
  }
  return fd;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The content of the regular file whose status is `status`, read through `reader` where that is
// the same file. One byte read beyond the size shows a file that tells no true size.
OldContent oldContentOf(int reader, const struct stat& status) {
  OldContent old{.size = static_cast<std::size_t>(status.st_size)};
  struct stat readerStatus {};
  if (reader < 0 || old.size > kMaxKeptBytes || fstat(reader, &readerStatus) != 0 ||
      !sameFile(readerStatus, status)) {
    return old;
  }
  old.bytes = ReadFromStart(reader, old.size + 1);
  if (old.bytes) old.reader = reader;
  return old;
}

// Writes `content` over the file open as `fd`: the careful way for a regular file, the plain way
// (all of it from the start) for a device, FIFO or socket, and for a pseudo-file of /proc or
// /sys, whose size tells nothing of what it holds. Gives whether the content was synced.
std::expected<bool, util::Error> writeOpen(int fd, const std::string& path,
                                           std::string_view content,
                                           const InPlaceOptions& options) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return std::unexpected(util::SystemError("stat", path, errno));
  if (S_ISREG(status.st_mode)) {
    const OldContent old = oldContentOf(options.reader, status);
    if (!old.bytes || old.bytes->size() == old.size) {
      auto rewritten = RewriteRegularFile(fd, old, content, path, options.fault);
      if (!rewritten) return std::unexpected(rewritten.error());
      return true;
    }
  }
  if (const int error = WriteAll(fd, content); error != 0) {
    return std::unexpected(util::SystemError("write", path, error));
  }
  return false;
}

}  // namespace

std::expected<void, util::Error> WriteInPlace(int at, const std::string& name,
                                              const std::string& path, std::string_view content,
                                              const InPlaceOptions& options) {
  // A file size limit makes the write fail with EFBIG instead of killing the process half-way.
  const IgnoredSignal sizeLimit(SIGXFSZ);
  auto fd = openForWriting(at, name, path, options.createMode);
  if (!fd) return std::unexpected(fd.error());
  const auto synced = writeOpen(fd->Get(), path, content, options);
  if (!synced) return std::unexpected(synced.error());
  if (const int error = fd->Close(); error != 0) {
    util::Error failed = util::SystemError("close", path, error);
    if (*synced) failed.text += " (" + path + " holds its new content already)";
    return std::unexpected(std::move(failed));
  }
  return {};
}

}  // namespace files
