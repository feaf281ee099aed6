#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace util {

// One decoded character: an invalid or truncated sequence decodes as U+FFFD of width 1.
struct Rune {
  char32_t value;
  std::size_t width;
};

inline constexpr char32_t kReplacementChar = 0xFFFD;

// True for a byte that continues a character's encoding rather than starting one.
inline bool IsContinuationByte(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Decodes the character that starts at `pos` (which must be inside `text`).
Rune DecodeRune(std::string_view text, std::size_t pos);

// Decodes the character that ends right before `end` (which must be above 0).
Rune DecodeLastRune(std::string_view text, std::size_t end);

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool IsValidUtf8(std::string_view text);

void AppendRune(std::string& out, char32_t rune);

}  // namespace util
