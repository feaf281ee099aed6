#include "internal/util/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "internal/util/system_error.hpp"

namespace util {

namespace {

// What is read first from a file whose size is not known in advance.
constexpr std::size_t kFirstChunk = 4096;

// Reads straight into `content`, sized from the file's status with one byte to spare so that the
// end shows in the first pass; a file that grows or tells no size (as /proc does) makes it grow.
// A buffer on the stack would cost a page fault and a copy of every byte.
std::expected<void, Error> readAll(int fd, const std::string& path, std::string& content) {
  struct stat status {};
  std::size_t size = 0;
  const bool sized = fstat(fd, &status) == 0 && status.st_size > 0;
  content.resize(sized ? static_cast<std::size_t>(status.st_size) + 1 : kFirstChunk);
  for (;;) {
    if (size == content.size()) content.resize(2 * size);
    const ssize_t count = read(fd, content.data() + size, content.size() - size);
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(SystemError("read", path, errno));
    }
    size += static_cast<std::size_t>(count);
  }
  content.resize(size);
  return {};
}

}  // namespace

std::expected<std::string, Error> ReadFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(SystemError("open", path, errno));
  std::string content;
  auto result = readAll(fd, path, content);
  close(fd);  // Nothing was written, so a failed close loses nothing.
  if (!result) return std::unexpected(result.error());
  return content;
}

}  // namespace util
