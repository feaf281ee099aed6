#pragma once

namespace util {

// True for the ASCII digits "0" to "9" only, whatever the locale.
constexpr bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

// True for ASCII digits and the ASCII letters "a" to "z" and "A" to "Z" only.
constexpr bool IsAsciiAlnum(char c) {
  return IsAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace util
