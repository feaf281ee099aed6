/*
 * Fatal stamps a message with the local date and time and adds a line break if one is missing. It
 * then hands the line to the sink set by SetFatalSink, or else writes it to standard error, and
 * exits with status 1.
 */
#include "internal/util/fatal.hpp"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace util {

namespace {

FatalSink installedSink = nullptr;

std::string timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S ", &local);
  return std::string(text, length);
}

}  // namespace

void Fatal(std::string_view message) {
  std::string line = timestamp();
  line += message;
  if (line.back() != '\n') line += '\n';
  // Pending standard output is flushed first, so it appears before the fatal line.
  std::fflush(stdout);
  if (installedSink != nullptr) {
    installedSink(line);
    std::exit(1);
  }
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::exit(1);
}

FatalSink SetFatalSink(FatalSink sink) {
  const FatalSink previous = installedSink;
  installedSink = sink;
  return previous;
}

}  // namespace util
