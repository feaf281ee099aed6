#include "internal/util/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "internal/util/system_error.hpp"

namespace util {

namespace {

std::expected<void, Error> readAll(int fd, const std::string& path, std::string& content) {
  struct stat status {};
  if (fstat(fd, &status) == 0 && status.st_size > 0) {
    content.reserve(static_cast<std::size_t>(status.st_size));
  }
  char buffer[65536];
  for (;;) {
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count == 0) return {};
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(SystemError("read", path, errno));
    }
    content.append(buffer, static_cast<std::size_t>(count));
  }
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
