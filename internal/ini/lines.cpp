/*
 * Splits content into numbered lines at each line feed.
 */
#include "internal/ini/lines.hpp"

namespace ini {

std::optional<Line> LineCursor::Next() {
  if (position >= content.size()) return std::nullopt;
  const std::size_t start = position;
  const std::size_t feed = content.find('\n', start);
  const std::size_t end = feed == std::string_view::npos ? content.size() : feed;
  // A final line feed yields no empty extra line: "a\nb\n" gives "a" as 1, "b" as 2, then nothing.
  position = end == content.size() ? end : end + 1;
  return Line{content.substr(start, end - start), ++number};
}

util::Error LineError(const Line& line, std::string_view what) {
  return util::Error{std::to_string(line.number) + ": " + std::string(what)};
}

}  // namespace ini
