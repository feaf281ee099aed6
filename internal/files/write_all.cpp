/*
 * Loops write or pwrite until every byte is taken; WriteAll and WriteAllAt share the loop and
 * differ only in the call it makes.
 */
#include "internal/files/write_all.hpp"

#include <unistd.h>

#include <cerrno>

namespace files {

namespace {

// Writes all of `content` through `writeSome` (a write at the given offset), as WriteAll does.
template <typename WriteSome>
int writeAll(std::string_view content, std::size_t* written, WriteSome writeSome) {
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t count = writeSome(content.substr(done), done);
    if (count < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (count == 0) {
      errno = EIO;
      break;
    }
    done += static_cast<std::size_t>(count);
  }
  // Adds rather than sets, so callers can sum several writes; a failure's partial bytes count too.
  if (written != nullptr) *written += done;
  return done == content.size() ? 0 : errno;
}

}  // namespace

int WriteAll(int fd, std::string_view content, std::size_t* written) {
  return writeAll(content, written, [fd](std::string_view rest, std::size_t) {
    return write(fd, rest.data(), rest.size());
  });
}

int WriteAllAt(int fd, std::string_view content, off_t offset, std::size_t* written) {
  return writeAll(content, written, [fd, offset](std::string_view rest, std::size_t done) {
    // `done` moves the offset on: 10 bytes whose first pwrite takes 4 resume at offset + 4.
    return pwrite(fd, rest.data(), rest.size(), offset + static_cast<off_t>(done));
  });
}

}  // namespace files
