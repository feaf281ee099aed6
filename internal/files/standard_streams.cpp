#include "internal/files/standard_streams.hpp"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "internal/files/write_all.hpp"

namespace files {

namespace {

// The cookie is the descriptor itself.
int descriptorOf(void* cookie) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(cookie));
}

// Gives the bytes written; fewer than `size` make the C library set the stream's error state,
// with errno telling why.
ssize_t writeAllOf(void* cookie, const char* data, std::size_t size) {
  std::size_t written = 0;
  WriteAll(descriptorOf(cookie), std::string_view(data, size), &written);
  return static_cast<ssize_t>(written);
}

int closeNothing(void*) {
  return 0;
}

// A stream over `fd` that writes through WriteAll, or `current` where none can be made.
std::FILE* guarded(int fd, std::FILE* current, int buffering) {
  const cookie_io_functions_t functions{nullptr, writeAllOf, nullptr, closeNothing};
  std::FILE* stream =
      fopencookie(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)), "w", functions);
  if (stream == nullptr) return current;
  std::setvbuf(stream, nullptr, buffering, BUFSIZ);
  return stream;
}

}  // namespace

void GuardStandardStreams() {
  stdout = guarded(STDOUT_FILENO, stdout, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF);
  stderr = guarded(STDERR_FILENO, stderr, _IONBF);
}

}  // namespace files
