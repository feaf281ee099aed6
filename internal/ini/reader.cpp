#include "internal/ini/reader.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "internal/ini/lines.hpp"
#include "internal/ini/syntax.hpp"
#include "internal/ini/value_reader.hpp"
#include "internal/util/quote.hpp"
#include "internal/util/space.hpp"

namespace ini {

namespace {

constexpr std::size_t kRoomForSets = 64 * 1024;

// The byte order marks that may open the content; they are skipped, the rest is not converted.
std::string_view skipByteOrderMark(std::string_view content) {
  for (const std::string_view mark : kByteOrderMarks) {
    if (content.starts_with(mark)) return content.substr(mark.size());
  }
  return content;
}

// A line without the carriage returns that end it in a file with DOS line ends (all of them, so
// that the line reads back so too).
std::string_view withoutCarriageReturns(std::string_view text) {
  while (text.ends_with('\r')) text.remove_suffix(1);
  return text;
}

// Whether the line `text`, trimmed at its start, may be a key line whose value an inline comment
// cuts: such a line is kept as it was read, besides its value and comment.
bool mayBeKeptWhole(std::string_view text) {
  return !text.empty() && kCommentMarkers.find(text.front()) == std::string_view::npos &&
         text.front() != '[' && FindAnyOf(text, kCommentMarkers) != std::string_view::npos;
}

// The most bytes that the names, values, comments and kept lines read from `content` can take:
// the content itself, the lines that may be kept whole (with their sizes), and the number that
// replaces the name of each key named "-" (any line that starts with "-" may be one).
std::size_t textBound(std::string_view content) {
  constexpr std::size_t kLongestNumberedName = 1 + std::numeric_limits<std::size_t>::digits10 + 1;
  std::size_t bound = content.size();
  for (std::size_t start = 0; start < content.size();) {
    const std::size_t end = std::min(content.find('\n', start), content.size());
    const std::string_view line = util::TrimLeftUnicodeSpace(content.substr(start, end - start));
    if (line.starts_with('-')) bound += kLongestNumberedName;
    if (mayBeKeptWhole(line)) bound += sizeof(std::uint32_t) + line.size();
    start = end + 1;
  }
  return bound;
}

// A key line cut into its name (untrimmed) and the text behind the separator.
struct KeyLine {
  std::string_view name;
  std::string_view rest;
};

std::string_view openingKeyQuote(std::string_view text) {
  for (const std::string_view quote : {kTripleQuote, kDoubleQuote, kBackquote}) {
    if (text.starts_with(quote)) return quote;
  }
  return {};
}

std::expected<KeyLine, util::Error> splitKeyLine(std::string_view text, const Line& line) {
  const std::string_view quote = openingKeyQuote(text);
  std::size_t nameStart = 0;
  std::size_t nameEnd = 0;
  std::size_t searchFrom = 0;
  if (!quote.empty()) {
    nameStart = quote.size();
    nameEnd = text.find(quote, nameStart);
    if (nameEnd == std::string_view::npos) {
      return std::unexpected(LineError(line, "key name opened with " + std::string(quote) +
                                                 " is not closed: " + util::QuoteExcerpt(text)));
    }
    searchFrom = nameEnd + quote.size();
  }
  const std::size_t separator = FindAnyOf(text, kSeparators, searchFrom);
  if (separator == std::string_view::npos) {
    return std::unexpected(
        LineError(line, "key-value delimiter not found: " + util::QuoteExcerpt(text)));
  }
  if (quote.empty()) {
    if (separator == 0) {
      return std::unexpected(LineError(line, "empty key name: " + util::QuoteExcerpt(text)));
    }
    nameEnd = separator;
  }
  return KeyLine{text.substr(nameStart, nameEnd - nameStart), text.substr(separator + 1)};
}

// The reading state: where the lines go, the comment lines waiting for the next key or header and
// the count of "-" keys since the last header.
class Reader {
 public:
  Reader(std::string_view content, ReadSink& sink)
      : lines(skipByteOrderMark(content)), sink(sink) {}

  std::expected<void, util::Error> Run() {
    while (const auto line = lines.Next()) {
      const std::string_view text = util::TrimLeftUnicodeSpace(line->text);
      if (text.empty()) continue;
      if (text.front() == '#' || text.front() == ';') {
        collectComment(text);
      } else if (text.front() == '[') {
        if (auto read = readHeader(text, *line); !read) return std::unexpected(read.error());
      } else if (auto read = readKey(text, *line); !read) {
        return std::unexpected(read.error());
      }
    }
    return {};
  }

 private:
  void collectComment(std::string_view text) {
    pendingComment += text;
    pendingComment += '\n';
  }

  // The collected comment lines followed by `inlineComment`, trimmed; the collection restarts.
  std::string takeComment(std::string_view inlineComment) {
    pendingComment += inlineComment;
    std::string comment(util::TrimUnicodeSpace(pendingComment));
    pendingComment.clear();
    return comment;
  }

  std::expected<void, util::Error> readHeader(std::string_view text, const Line& line) {
    const std::size_t close = text.rfind(']');
    if (close == std::string_view::npos) {
      return std::unexpected(
          LineError(line, "section header has no closing \"]\": " + util::QuoteExcerpt(text)));
    }
    sink.Section(text.substr(1, close - 1), takeComment(CommentIn(text.substr(close + 1))));
    autoNumbered = 0;
    return {};
  }

  std::expected<void, util::Error> readKey(std::string_view text, const Line& line) {
    const auto keyLine = splitKeyLine(text, line);
    if (!keyLine) return std::unexpected(keyLine.error());
    auto value = ReadValue(keyLine->rest, line, lines);
    if (!value) return std::unexpected(value.error());
    Key key{util::TrimUnicodeSpace(keyLine->name), value->value, "", false};
    if (value->cut) key.line = withoutCarriageReturns(text);
    std::string numberedName;
    if (key.name == kAutoNumberedName) {
      numberedName = AutoNumberedName(++autoNumbered);
      key.name = numberedName;
      key.autoNumbered = true;
    }
    const std::string comment = takeComment(value->inlineComment);
    key.comment = comment;
    sink.Key(key);
    return {};
  }

  LineCursor lines;
  ReadSink& sink;
  std::string pendingComment;
  std::size_t autoNumbered = 0;
};

// Builds the document: a header continues a section of the same name, a key replaces the value
// and comment of a key of the same name.
class DocumentBuilder final : public ReadSink {
 public:
  void Section(std::string_view name, std::string comment) override {
    section = &document.AddSection(name);
    section->SetComment(std::move(comment));
  }
  void Key(const ini::Key& key) override { section->Put(key); }

  Document document;

 private:
  ini::Section* section = &document.Default();
};

}  // namespace

std::expected<Document, util::Error> Read(std::string_view content) {
  DocumentBuilder builder;
  // Reserving the room that the names, values and comments can take, and some for the values
  // that sets add, spares copies of the whole text as it grows.
  builder.document.Reserve(textBound(content) + kRoomForSets);
  if (auto read = ReadInto(content, builder); !read) return std::unexpected(read.error());
  return std::move(builder.document);
}

std::expected<void, util::Error> ReadInto(std::string_view content, ReadSink& sink) {
  return Reader(content, sink).Run();
}

}  // namespace ini
