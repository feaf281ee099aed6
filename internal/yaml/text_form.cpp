#include <string>

#include "internal/util/strconv.hpp"
#include "internal/util/utf8.hpp"
#include "internal/yaml/base64.hpp"
#include "internal/yaml/resolve.hpp"
#include "internal/yaml/writer.hpp"

// The form in which a text is written: the first of these that applies.
//  1. Not valid UTF-8: its Base64 tagged !!binary, as a literal block of 70-character lines when
//     the encoding has 70 characters or more.
//  2. Holding a line feed: a literal block, unless a line ends with a blank or the text holds a
//     character that must be escaped (the tab is fine in a block) or U+2028/U+2029.
//  3. Read as something other than a text when bare, holding a line feed, a tab, a character that
//     must be escaped, or U+2028/U+2029: double quotes.
//  4. Otherwise bare, or single-quoted when a blank, an indicator or a comment would be misread.
// libyaml reads U+2028 and U+2029 as line breaks in every style but escaped double quotes, so
// texts holding them are double-quoted. A block text that begins with a blank, a tab or a line
// break gets the indentation indicator 2 ("|2-"): without it the reader would take a leading
// blank for indentation, refuse a leading tab, or fix the indentation from a later line.

namespace yaml {

namespace {

constexpr std::string_view kBlockIndent = "      ";
constexpr std::size_t kBinaryLineLength = 70;

// Characters that cannot stand unescaped in double quotes (the line feed aside).
bool mustEscape(char32_t rune) {
  return rune == U'\t' || (rune < 0x20 && rune != U'\n') || (rune >= 0x7F && rune <= 0x9F) ||
         rune == 0xFEFF || rune == 0xFFFE || rune == 0xFFFF || rune > 0xFFFF;
}

bool isUnicodeBreak(char32_t rune) {
  return rune == 0x2028 || rune == 0x2029;
}

struct Content {
  bool lineFeed = false;
  bool tab = false;
  bool otherEscape = false;  // a character of mustEscape other than the tab
  bool unicodeBreak = false;
};

Content scanContent(std::string_view text) {
  Content content;
  for (std::size_t pos = 0; pos < text.size();) {
    const util::Rune rune = util::DecodeRune(text, pos);
    pos += rune.width;
    if (rune.value == U'\n') content.lineFeed = true;
    if (rune.value == U'\t') content.tab = true;
    if (rune.value != U'\t' && mustEscape(rune.value)) content.otherEscape = true;
    if (isUnicodeBreak(rune.value)) content.unicodeBreak = true;
  }
  return content;
}

bool fitsLiteralBlock(std::string_view text, const Content& content) {
  return content.lineFeed && !content.otherEscape && !content.unicodeBreak &&
         !text.ends_with(' ') && text.find(" \n") == std::string_view::npos;
}

bool needsDoubleQuotes(std::string_view text, const Content& content) {
  return content.lineFeed || content.tab || content.otherEscape || content.unicodeBreak ||
         ReadsAsNonText(text);
}

// Whether a bare text would lose blanks or start a YAML indicator or comment.
bool needsSingleQuotes(std::string_view text) {
  constexpr std::string_view kIndicators = "#,[]{}&*!|>'\"%@`";
  if (text.front() == ' ' || text.back() == ' ') return true;
  if (kIndicators.find(text.front()) != std::string_view::npos) return true;
  if ((text.front() == '-' || text.front() == '?' || text.front() == ':') &&
      (text.size() == 1 || text[1] == ' ')) {
    return true;
  }
  if (text.starts_with("---") || text.starts_with("...")) return true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ':' && (i + 1 == text.size() || text[i + 1] == ' ')) return true;
    if (text[i] == '#' && i > 0 && text[i - 1] == ' ') return true;
  }
  return false;
}

std::string singleQuoted(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

void appendHexEscape(std::string& out, char32_t rune) {
  if (rune < 0x100) {
    out += "\\x";
    util::AppendHex(out, rune, 2, util::HexLetters::capital);
  } else if (rune < 0x10000) {
    out += "\\u";
    util::AppendHex(out, rune, 4, util::HexLetters::capital);
  } else {
    out += "\\U";
    util::AppendHex(out, rune, 8, util::HexLetters::capital);
  }
}

// The escape of YAML's short form for `rune`, or nullptr when it has none.
const char* shortEscape(char32_t rune) {
  switch (rune) {
    case U'"':
      return "\\\"";
    case U'\\':
      return "\\\\";
    case 0x00:
      return "\\0";
    case 0x07:
      return "\\a";
    case 0x08:
      return "\\b";
    case 0x09:
      return "\\t";
    case 0x0A:
      return "\\n";
    case 0x0B:
      return "\\v";
    case 0x0C:
      return "\\f";
    case 0x0D:
      return "\\r";
    case 0x1B:
      return "\\e";
    case 0x85:
      return "\\N";
    case 0x2028:
      return "\\L";
    case 0x2029:
      return "\\P";
    default:
      return nullptr;
  }
}

std::string doubleQuoted(std::string_view text) {
  std::string out = "\"";
  for (std::size_t pos = 0; pos < text.size();) {
    const util::Rune rune = util::DecodeRune(text, pos);
    if (const char* escape = shortEscape(rune.value)) {
      out += escape;
    } else if (mustEscape(rune.value)) {
      appendHexEscape(out, rune.value);
    } else {
      out.append(text.substr(pos, rune.width));
    }
    pos += rune.width;
  }
  return out + "\"";
}

std::string literalBlock(std::string_view text) {
  const std::size_t bodyEnd = text.find_last_not_of('\n') + 1;  // npos + 1 is 0
  const std::string_view body = text.substr(0, bodyEnd);
  const std::size_t trailingBreaks = text.size() - bodyEnd;
  std::string out = "|";
  if (text.front() == ' ' || text.front() == '\t' || text.front() == '\n') out += '2';
  // A text of line feeds only has no content line, so only keeping all breaks reads it back.
  const bool keep = trailingBreaks >= 2 || body.empty();
  if (trailingBreaks == 0) out += '-';
  if (keep) out += '+';
  out += '\n';
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(body.find('\n', start), body.size());
    const std::string_view line = body.substr(start, end - start);
    if (!line.empty()) out.append(kBlockIndent).append(line);
    out += '\n';
    if (end == body.size()) break;
    start = end + 1;
  }
  if (keep) out.append(trailingBreaks - 1, '\n');
  return out;
}

std::string binaryBlock(const std::string& encoded) {
  std::string out = "!!binary |\n";
  for (std::size_t start = 0; start < encoded.size(); start += kBinaryLineLength) {
    out.append(kBlockIndent).append(encoded.substr(start, kBinaryLineLength)) += '\n';
  }
  return out;
}

}  // namespace

std::string InlineText(std::string_view text) {
  if (!util::IsValidUtf8(text)) return "!!binary " + EncodeBase64(text);
  if (needsDoubleQuotes(text, scanContent(text))) return doubleQuoted(text);
  if (needsSingleQuotes(text)) return singleQuoted(text);
  return std::string(text);
}

std::string TextItem(std::string_view text) {
  if (!util::IsValidUtf8(text)) {
    std::string encoded = EncodeBase64(text);
    if (encoded.size() >= kBinaryLineLength) return binaryBlock(encoded);
    return "!!binary " + encoded + "\n";
  }
  if (fitsLiteralBlock(text, scanContent(text))) return literalBlock(text);
  return InlineText(text) + "\n";
}

}  // namespace yaml
