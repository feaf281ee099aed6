#pragma once

#include <span>
#include <string>
#include <string_view>

namespace util {

// `text` in double quotes: a backslash before `"` and `\`, escapes for control characters,
// non-printable characters and bytes that are not UTF-8; printable characters (Cyrillic
// included) as they are.
std::string Quote(std::string_view text);

// `text` as Quote gives it, cut after a few hundred bytes (before a whole character, marked
// "...") so that a huge text cannot flood a message.
std::string QuoteExcerpt(std::string_view text);

// One byte as a character literal in single quotes, the byte read as the character of the same
// number (so 0xD0 shows as 'Ð'), escaped like Quote.
std::string QuoteByte(unsigned char byte);

// `text` in backquotes when that shows it faithfully (no backquote, no control character other
// than tab, no byte order mark, valid UTF-8), else as Quote gives it.
std::string QuoteBackquoteOrDouble(std::string_view text);

// The words in square brackets separated by blanks, each as QuoteBackquoteOrDouble gives it.
std::string QuoteList(std::span<const std::string> words);

}  // namespace util
