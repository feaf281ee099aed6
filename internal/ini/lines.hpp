#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "internal/util/error.hpp"

namespace ini {

// One line of the content, without its line feed, and its number counted from 1.
struct Line {
  std::string_view text;
  std::size_t number;
};

// Walks the content line by line, cutting at each line feed; a last line without a line feed is
// a line too.
class LineCursor {
 public:
  explicit LineCursor(std::string_view content) : content(content) {}

  std::optional<Line> Next();

 private:
  std::string_view content;
  std::size_t position = 0;
  std::size_t number = 0;
};

// The error "<line number>: <what>" of a line that cannot be read.
util::Error LineError(const Line& line, std::string_view what);

}  // namespace ini
