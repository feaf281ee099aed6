#include "internal/files/fatal.hpp"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "internal/files/write_all.hpp"

namespace files {

namespace {

FatalSink installedSink = nullptr;

constexpr std::size_t kTimestampSize = 32;
constexpr std::size_t kMaxOutOfMemoryMessage = 256;
std::string_view outOfMemoryMessage;

// Writes "YYYY/MM/DD hh:mm:ss " to `text` (kTimestampSize bytes) and gives its length; allocates
// nothing.
std::size_t timestamp(char* text) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return std::strftime(text, kTimestampSize, "%Y/%m/%d %H:%M:%S ", &local);
}

// Installed as the new-handler: the standard one would throw std::bad_alloc, which no layer
// catches, and the run would end in SIGABRT.
void allocationFailed() {
  char line[kTimestampSize + kMaxOutOfMemoryMessage + 1];
  std::size_t length = timestamp(line);
  const std::string_view message = outOfMemoryMessage.substr(0, kMaxOutOfMemoryMessage);
  std::memcpy(line + length, message.data(), message.size());
  length += message.size();
  if (!message.ends_with('\n')) line[length++] = '\n';
  std::fflush(stdout);
  // Nothing is left to report a failed write with.
  WriteAll(STDERR_FILENO, std::string_view(line, length));
  _exit(1);
}

}  // namespace

void Fatal(std::string_view message) {
  // A reader that went away must not turn the status 1 of a failure into death by SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  char stamp[kTimestampSize];
  std::string line(stamp, timestamp(stamp));
  line += message;
  if (line.back() != '\n') line += '\n';
  std::fflush(stdout);
  if (installedSink != nullptr) {
    installedSink(line);
    std::exit(1);
  }
  // Straight to the descriptor, whatever stream stands for it: a write that takes nothing ends
  // the line instead of being tried for ever. Nothing is left to report a failure with.
  WriteAll(STDERR_FILENO, line);
  std::exit(1);
}

FatalSink SetFatalSink(FatalSink sink) {
  const FatalSink previous = installedSink;
  installedSink = sink;
  return previous;
}

void FailOnAllocationFailure(std::string_view message) {
  outOfMemoryMessage = message;
  std::set_new_handler(allocationFailed);
}

}  // namespace files
