#include "internal/files/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>

#include "internal/util/system_error.hpp"

namespace files {

namespace {

// What is read first from a file whose size is not known in advance.
constexpr std::size_t kFirstChunk = 4096;
constexpr std::size_t kMebibyte = std::size_t{1} << 20;

util::Error tooLarge(const std::string& path, std::size_t maxBytes) {
  const std::string bound = maxBytes != 0 && maxBytes % kMebibyte == 0
                                ? std::to_string(maxBytes / kMebibyte) + " MiB"
                                : std::to_string(maxBytes) + " bytes";
  return util::Error{"read " + path + ": file too large (more than " + bound + ")"};
}

// Reads straight into `content`, sized from the file's status with one byte to spare so that the
// end shows in the first pass; a file that grows or tells no size (as /proc does) makes it grow.
// A buffer on the stack would cost a page fault and a copy of every byte. The buffer never
// exceeds one byte past the bound, which is how a larger file shows.
std::expected<void, util::Error> readAll(int fd, const struct stat& status, const std::string& path,
                                         std::size_t maxBytes, std::string& content) {
  const auto size = static_cast<std::size_t>(std::max<off_t>(status.st_size, 0));
  const std::size_t limit = maxBytes + 1;
  content.resize(std::min(size > 0 ? size + 1 : kFirstChunk, limit));
  std::size_t length = 0;
  for (;;) {
    if (length == content.size()) {
      if (length == limit) return std::unexpected(tooLarge(path, maxBytes));
      content.resize(std::min(2 * length, limit));
    }
    const ssize_t count = read(fd, content.data() + length, content.size() - length);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(util::SystemError("read", path, errno));
    }
    length += static_cast<std::size_t>(count);
  }
  // A FIFO without a writer ends at once; waiting for one is what the run must not do.
  if (length == 0 && S_ISFIFO(status.st_mode)) {
    return std::unexpected(util::SystemError("read", path, EAGAIN));
  }
  content.resize(length);
  return {};
}

// The content of the open file `fd`, refusing at once a regular file that tells a size above the
// bound (a sparse file of gigabytes costs nothing to make).
std::expected<std::string, util::Error> readOpen(int fd, const std::string& path,
                                                 std::size_t maxBytes) {
  struct stat status {};
  if (fstat(fd, &status) != 0) status = {};
  if (S_ISREG(status.st_mode) && static_cast<std::uint64_t>(status.st_size) > maxBytes) {
    return std::unexpected(tooLarge(path, maxBytes));
  }
  std::string content;
  if (auto read = readAll(fd, status, path, maxBytes, content); !read) {
    return std::unexpected(read.error());
  }
  return content;
}

}  // namespace

std::expected<std::string, util::Error> ReadFile(const std::string& path, std::size_t maxBytes) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer; O_NOCTTY keeps a terminal from
  // becoming the run's controlling one.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::unexpected(util::SystemError("open", path, errno));
  // One byte past the bound must still be countable.
  auto content =
      readOpen(fd, path, std::min(maxBytes, std::numeric_limits<std::size_t>::max() - 1));
  close(fd);  // Nothing was written, so a failed close loses nothing.
  return content;
}

}  // namespace files
