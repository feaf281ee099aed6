#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace ini {

// The characters and marks that give a line of the file its meaning, shared by the reader and
// the writer so that both always agree.
inline constexpr std::string_view kTripleQuote = R"(""")";
inline constexpr std::string_view kDoubleQuote = R"(")";
inline constexpr std::string_view kBackquote = "`";
inline constexpr std::string_view kCommentMarkers = "#;";
inline constexpr std::string_view kSeparators = "=:";
inline constexpr std::string_view kAutoNumberedName = "-";
// Marks that may open the content; reading skips them.
inline constexpr std::array<std::string_view, 3> kByteOrderMarks = {"\xEF\xBB\xBF", "\xFE\xFF",
                                                                    "\xFF\xFE"};

// The position of the first byte at or after `from` in `text` that is one of `bytes`, or npos.
// Reading calls this for every line, so it walks the text once; std::string_view::find_first_of
// calls memchr on `bytes` for each byte of the text.
inline std::size_t FindAnyOf(std::string_view text, std::string_view bytes, std::size_t from = 0) {
  for (std::size_t i = from; i < text.size(); ++i) {
    for (const char byte : bytes) {
      if (text[i] == byte) return i;
    }
  }
  return std::string_view::npos;
}

// The comment in `text`: from its first "#" or ";" to the end, or empty.
inline std::string_view CommentIn(std::string_view text) {
  const std::size_t marker = FindAnyOf(text, kCommentMarkers);
  return marker == std::string_view::npos ? std::string_view() : text.substr(marker);
}

// The name under which the `number`-th key named "-" of a section is stored.
inline std::string AutoNumberedName(std::size_t number) {
  std::string name(1, '#');  // built in two steps: "#" + text trips a false GCC 12 warning
  name += std::to_string(number);
  return name;
}

// True when `value` begins and ends with `quote` and holds no other `quote` between: the pair
// that reading removes.
inline bool IsQuotedBy(std::string_view value, char quote) {
  return value.size() >= 2 && value.front() == quote && value.back() == quote &&
         value.find(quote, 1) == value.size() - 1;
}

}  // namespace ini
