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

std::string_view TrimLeftUnicodeSpace(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const Rune rune = DecodeRune(text, pos);
    if (!IsUnicodeSpace(rune.value)) break;
    pos += rune.width;
  }
  return text.substr(pos);
}

std::string_view TrimRightUnicodeSpace(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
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
