/*
 * Decodes and encodes UTF-8 one character at a time. DecodeRune checks the lead byte, the
 * continuation bytes, overlong forms, surrogates and the upper limit, and it turns each problem
 * into U+FFFD with width 1, so a caller that moves on by the width resumes at the next byte.
 * DecodeLastRune and IsValidUtf8 are both built on DecodeRune.
 */
#include "internal/util/utf8.hpp"

namespace util {

namespace {

// Width and smallest value of a sequence by its lead byte; width 0 marks an invalid lead byte.
struct Lead {
  std::size_t width;
  char32_t bits;
  char32_t minimum;
};

Lead classifyLead(unsigned char byte) {
  if (byte < 0x80) return {1, byte, 0};
  // Leads 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 would exceed
  // U+10FFFF, so all of these give width 0.
  if (byte >= 0xC2 && byte <= 0xDF) return {2, byte & 0x1Fu, 0x80};
  if (byte >= 0xE0 && byte <= 0xEF) return {3, byte & 0x0Fu, 0x800};
  if (byte >= 0xF0 && byte <= 0xF4) return {4, byte & 0x07u, 0x10000};
  return {0, 0, 0};
}

}  // namespace

Rune DecodeRune(std::string_view text, std::size_t pos) {
  const Lead lead = classifyLead(static_cast<unsigned char>(text[pos]));
  if (lead.width == 0) return {kReplacementChar, 1};
  if (lead.width == 1) return {lead.bits, 1};
  if (pos + lead.width > text.size()) return {kReplacementChar, 1};
  char32_t value = lead.bits;
  for (std::size_t i = 1; i < lead.width; ++i) {
    if (!IsContinuationByte(text[pos + i])) return {kReplacementChar, 1};
    const auto byte = static_cast<unsigned char>(text[pos + i]);
    value = (value << 6) | (byte & 0x3Fu);
  }
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  // The minimum rejects overlong forms that the lead ranges let through. For example, E0 80 80
  // decodes to 0, which is below 0x800.
  if (value < lead.minimum || surrogate || value > 0x10FFFF) return {kReplacementChar, 1};
  return {value, lead.width};
}

Rune DecodeLastRune(std::string_view text, std::size_t end) {
  // This steps back over at most three continuation bytes, the most that one character carries.
  std::size_t start = end - 1;
  const std::size_t limit = end >= 4 ? end - 4 : 0;
  while (start > limit && IsContinuationByte(text[start])) --start;
  // Cutting the text at `end` stops the decoder from reading bytes that follow the character.
  const Rune rune = DecodeRune(text.substr(0, end), start);
  // A sequence that does not end exactly at `end`, such as a stray continuation byte after a
  // complete character, counts as invalid.
  if (start + rune.width != end) return {kReplacementChar, 1};
  return rune;
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const Rune rune = DecodeRune(text, pos);
    // A genuine U+FFFD in the text decodes with width 3, so only width 1 marks an error.
    if (rune.value == kReplacementChar && rune.width == 1) return false;
    pos += rune.width;
  }
  return true;
}

// The encoded length follows from the value: under 0x80 takes one byte, under 0x800 two, under
// 0x10000 three, and anything else four.
void AppendRune(std::string& out, char32_t rune) {
  if (rune < 0x80) {
    out += static_cast<char>(rune);
  } else if (rune < 0x800) {
    out += static_cast<char>(0xC0 | (rune >> 6));
    out += static_cast<char>(0x80 | (rune & 0x3F));
  } else if (rune < 0x10000) {
    out += static_cast<char>(0xE0 | (rune >> 12));
    out += static_cast<char>(0x80 | ((rune >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (rune & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (rune >> 18));
    out += static_cast<char>(0x80 | ((rune >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((rune >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (rune & 0x3F));
  }
}

}  // namespace util
