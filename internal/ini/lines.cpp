#include "internal/ini/lines.hpp"

#include "internal/util/quote.hpp"

namespace ini {

namespace {

constexpr std::size_t kExcerptLength = 200;

bool isContinuationByte(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

std::optional<Line> LineCursor::Next() {
  if (position >= content.size()) return std::nullopt;
  const std::size_t start = position;
  const std::size_t feed = content.find('\n', start);
  const std::size_t end = feed == std::string_view::npos ? content.size() : feed;
  position = end == content.size() ? end : end + 1;
  return Line{content.substr(start, end - start), ++number};
}

util::Error LineError(const Line& line, std::string_view what) {
  return util::Error{std::to_string(line.number) + ": " + std::string(what)};
}

std::string QuoteExcerpt(std::string_view text) {
  if (text.size() <= kExcerptLength) return util::Quote(text);
  std::size_t cut = kExcerptLength;
  // Cut before a character, not inside one, so the excerpt shows whole characters.
  for (int step = 0; step < 3 && cut > 0 && isContinuationByte(text[cut]); ++step) --cut;
  return util::Quote(text.substr(0, cut)) + "...";
}

}  // namespace ini
