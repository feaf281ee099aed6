#pragma once

#include <string_view>

namespace util {

// True for the characters with Unicode's White_Space property (blank, tab, line feed, vertical
// tab, form feed, carriage return, U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029,
// U+202F, U+205F, U+3000).
bool IsUnicodeSpace(char32_t rune);

// `text` without the characters that IsUnicodeSpace accepts at its start, its end or both.
std::string_view TrimLeftUnicodeSpace(std::string_view text);
std::string_view TrimRightUnicodeSpace(std::string_view text);
std::string_view TrimUnicodeSpace(std::string_view text);

}  // namespace util
