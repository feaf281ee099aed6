#include "internal/util/space.hpp"

#include "internal/util/utf8.hpp"

namespace util {

bool IsUnicodeSpace(char32_t rune) {
  switch (rune) {
    case U'\t':
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case U' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return rune >= 0x2000 && rune <= 0x200A;
  }
}

namespace {

// A byte below 0x80 is a whole character, and white space only when it is one of these six.
// Trimming is done for every line and name that is read, mostly ASCII: this spares decoding.
bool isAsciiSpace(unsigned char byte) {
  return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

}  // namespace

std::string_view TrimLeftUnicodeSpace(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      if (!isAsciiSpace(byte)) break;
      ++pos;
      continue;
    }
    const Rune rune = DecodeRune(text, pos);
    if (!IsUnicodeSpace(rune.value)) break;
    pos += rune.width;
  }
  return text.substr(pos);
}

std::string_view TrimRightUnicodeSpace(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    const auto byte = static_cast<unsigned char>(text[end - 1]);
    if (byte < 0x80) {
      if (!isAsciiSpace(byte)) break;
      --end;
      continue;
    }
    const Rune rune = DecodeLastRune(text, end);
    if (!IsUnicodeSpace(rune.value)) break;
    end -= rune.width;
  }
  return text.substr(0, end);
}

std::string_view TrimUnicodeSpace(std::string_view text) {
  return TrimRightUnicodeSpace(TrimLeftUnicodeSpace(text));
}

}  // namespace util
