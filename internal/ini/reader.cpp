#include "internal/ini/reader.hpp"

#include <string>

#include "internal/ini/lines.hpp"
#include "internal/ini/syntax.hpp"
#include "internal/ini/value_reader.hpp"
#include "internal/util/quote.hpp"
#include "internal/util/space.hpp"

namespace ini {

namespace {

// The byte order marks that may open the content; they are skipped, the rest is not converted.
std::string_view skipByteOrderMark(std::string_view content) {
  for (const std::string_view mark : kByteOrderMarks) {
    if (content.starts_with(mark)) return content.substr(mark.size());
  }
  return content;
}

// A line without the carriage returns that end it in a file with DOS line ends (all of them, so
// that the line reads back so too).
std::string withoutCarriageReturns(std::string_view text) {
  while (text.ends_with('\r')) text.remove_suffix(1);
  return std::string(text);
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

// The reading state: the document so far, the section that takes keys, the comment lines
// waiting for the next key or header and the count of "-" keys since the last header.
class Reader {
 public:
  explicit Reader(std::string_view content) : lines(skipByteOrderMark(content)) {}

  std::expected<Document, util::Error> Run() {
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
    return std::move(document);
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
    section = &document.AddSection(text.substr(1, close - 1));
    section->SetComment(takeComment(CommentIn(text.substr(close + 1))));
    autoNumbered = 0;
    return {};
  }

  std::expected<void, util::Error> readKey(std::string_view text, const Line& line) {
    const auto keyLine = splitKeyLine(text, line);
    if (!keyLine) return std::unexpected(keyLine.error());
    auto value = ReadValue(keyLine->rest, line, lines);
    if (!value) return std::unexpected(value.error());
    Key key{std::string(util::TrimUnicodeSpace(keyLine->name)), std::move(value->value), "", false,
            ""};
    if (value->cut) key.line = withoutCarriageReturns(text);
    if (key.name == kAutoNumberedName) {
      key.name = AutoNumberedName(++autoNumbered);
      key.autoNumbered = true;
    }
    key.comment = takeComment(value->inlineComment);
    section->Put(std::move(key));
    return {};
  }

  LineCursor lines;
  Document document;
  Section* section = &document.Default();
  std::string pendingComment;
  std::size_t autoNumbered = 0;
};

}  // namespace

std::expected<Document, util::Error> Read(std::string_view content) {
  return Reader(content).Run();
}

}  // namespace ini
