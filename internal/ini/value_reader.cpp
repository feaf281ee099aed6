#include "internal/ini/value_reader.hpp"

#include "internal/ini/syntax.hpp"
#include "internal/util/space.hpp"

namespace ini {

namespace {

// A value between `quote` and the last `quote` of a line, going on over further lines (line
// feeds and all other bytes kept) when the first line does not close it.
std::expected<ValueRead, util::Error> readQuoted(std::string_view rest, std::string_view quote,
                                                 const Line& keyLine, LineCursor& lines) {
  const std::string_view body = rest.substr(quote.size());
  const std::size_t close = body.rfind(quote);
  if (close != std::string_view::npos) return ValueRead{std::string(body.substr(0, close)), ""};
  std::string value(body);
  while (const auto line = lines.Next()) {
    value += '\n';
    const std::size_t end = line->text.rfind(quote);
    if (end == std::string_view::npos) {
      value += line->text;
      continue;
    }
    value += line->text.substr(0, end);
    return ValueRead{std::move(value),
                     std::string(CommentIn(line->text.substr(end + quote.size())))};
  }
  return std::unexpected(LineError(keyLine, "quoted value has no closing " + std::string(quote) +
                                                " before the end of the file"));
}

// A value ending in a backslash: each following line, trimmed, replaces the backslash, for as
// long as the joined text still ends in one; an empty line ends the value.
std::string readContinued(std::string_view first, LineCursor& lines) {
  std::string value(first.substr(0, first.size() - 1));
  while (const auto line = lines.Next()) {
    const std::string_view next = util::TrimUnicodeSpace(line->text);
    if (next.empty()) break;
    value += next;
    if (!value.ends_with('\\')) break;
    value.pop_back();
  }
  return value;
}

// A one-line value: an inline comment is cut off, then one pair of single or double quotes
// around the value is removed.
ValueRead readPlain(std::string_view value) {
  const std::string_view comment = CommentIn(value);
  if (!comment.empty()) {
    value = util::TrimUnicodeSpace(value.substr(0, value.size() - comment.size()));
  }
  if (IsQuotedBy(value, '\'') || IsQuotedBy(value, '"')) {
    value = value.substr(1, value.size() - 2);
  }
  return ValueRead{std::string(value), std::string(comment), !comment.empty()};
}

}  // namespace

std::expected<ValueRead, util::Error> ReadValue(std::string_view rest, const Line& keyLine,
                                                LineCursor& lines) {
  rest = util::TrimLeftUnicodeSpace(rest);
  if (rest.empty()) return ValueRead{};
  if (rest.starts_with(kTripleQuote)) return readQuoted(rest, kTripleQuote, keyLine, lines);
  if (rest.starts_with(kBackquote)) return readQuoted(rest, kBackquote, keyLine, lines);
  const std::string_view value = util::TrimUnicodeSpace(rest);
  if (value.ends_with('\\')) return ValueRead{readContinued(value, lines), ""};
  return readPlain(value);
}

}  // namespace ini
