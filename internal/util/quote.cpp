/*
 * Turns arbitrary bytes into quoted text fit for a message. Quote decodes the text rune by rune
 * and hands each rune to appendEscapedRune, where isPrintable decides between the character itself
 * and an escape. Bytes that are not UTF-8 become \x escapes. The other functions cut, wrap or
 * choose the quoting around Quote.
 */
#include "internal/util/quote.hpp"

#include "internal/util/strconv.hpp"
#include "internal/util/utf8.hpp"

namespace util {

namespace {

// Long enough to recognise a name or a line, short enough to keep a message on a screen.
constexpr std::size_t kExcerptLength = 200;

bool isFormatOrSeparator(char32_t rune) {
  return rune == 0xA0 || rune == 0xAD || rune == 0x61C || rune == 0x6DD || rune == 0x70F ||
         rune == 0x1680 || rune == 0x180E || (rune >= 0x600 && rune <= 0x605) ||
         (rune >= 0x2000 && rune <= 0x200F) || (rune >= 0x2028 && rune <= 0x202F) ||
         (rune >= 0x205F && rune <= 0x206F) || rune == 0x3000 || rune == 0xFEFF ||
         (rune >= 0xFFF9 && rune <= 0xFFFB) || (rune >= 0xE0000 && rune <= 0xE007F);
}

bool isUnassignedOrPrivate(char32_t rune) {
  return (rune >= 0xE000 && rune <= 0xF8FF) || (rune >= 0xFDD0 && rune <= 0xFDEF) ||
         (rune & 0xFFFE) == 0xFFFE || rune >= 0xF0000;
}

// Letters, marks, numbers, punctuation, symbols and the ASCII blank; control, format, separator,
// private-use and non-characters are escaped instead.
bool isPrintable(char32_t rune) {
  if (rune < 0x80) return rune >= 0x20 && rune < 0x7F;
  if (rune < 0xA0) return false;
  return !isFormatOrSeparator(rune) && !isUnassignedOrPrivate(rune);
}

void appendEscapedRune(std::string& out, char32_t rune, char quote) {
  if (rune == static_cast<char32_t>(quote) || rune == U'\\') {
    out += '\\';
    AppendRune(out, rune);
    return;
  }
  if (isPrintable(rune)) {
    AppendRune(out, rune);
    return;
  }
  switch (rune) {
    case U'\a':
      out += "\\a";
      return;
    case U'\b':
      out += "\\b";
      return;
    case U'\f':
      out += "\\f";
      return;
    case U'\n':
      out += "\\n";
      return;
    case U'\r':
      out += "\\r";
      return;
    case U'\t':
      out += "\\t";
      return;
    case U'\v':
      out += "\\v";
      return;
    default:
      break;
  }
  if (rune < U' ' || rune == 0x7F) {
    out += "\\x";
    AppendHex(out, rune, 2, HexLetters::small);
  } else if (rune < 0x10000) {
    out += "\\u";
    AppendHex(out, rune, 4, HexLetters::small);
  } else {
    out += "\\U";
    AppendHex(out, rune, 8, HexLetters::small);
  }
}

// Multi-byte runes pass unless they are the byte order mark. A one-byte replacement rune means an
// invalid byte and refuses, as do control bytes other than tab, the backquote and DEL.
bool canBackquote(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const Rune rune = DecodeRune(text, pos);
    pos += rune.width;
    if (rune.width > 1) {
      if (rune.value == 0xFEFF) return false;
      continue;
    }
    if (rune.value == kReplacementChar) return false;
    if ((rune.value < U' ' && rune.value != U'\t') || rune.value == U'`' || rune.value == 0x7F) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (std::size_t pos = 0; pos < text.size();) {
    const Rune rune = DecodeRune(text, pos);
    // A one-byte replacement rune stands for a byte that is not UTF-8 and is shown by its own
    // value, so the bytes a and 0xFF give "a\xff". A real U+FFFD is wider and prints as it is.
    if (rune.value == kReplacementChar && rune.width == 1) {
      out += "\\x";
      AppendHex(out, static_cast<unsigned char>(text[pos]), 2, HexLetters::small);
    } else {
      appendEscapedRune(out, rune.value, '"');
    }
    pos += rune.width;
  }
  out += '"';
  return out;
}

std::string QuoteExcerpt(std::string_view text) {
  if (text.size() <= kExcerptLength) return Quote(text);
  std::size_t cut = kExcerptLength;
  // Cut before a character, not inside one, so the excerpt shows whole characters.
  for (int step = 0; step < 3 && cut > 0 && IsContinuationByte(text[cut]); ++step) --cut;
  return Quote(text.substr(0, cut)) + "...";
}

std::string QuoteByte(unsigned char byte) {
  std::string out = "'";
  appendEscapedRune(out, byte, '\'');
  out += '\'';
  return out;
}

std::string QuoteBackquoteOrDouble(std::string_view text) {
  if (!canBackquote(text)) return Quote(text);
  std::string out = "`";
  out += text;
  out += '`';
  return out;
}

// For example, {"a b", "x`y"} gives [`a b` "x`y"].
std::string QuoteList(std::span<const std::string> words) {
  std::string out = "[";
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += ' ';
    out += QuoteBackquoteOrDouble(words[i]);
  }
  out += ']';
  return out;
}

}  // namespace util
