/*
 * Parses decimal integers and booleans from exact text and formats hexadecimal. The two integer
 * parsers share one pattern: allDigits rejects any syntax problem first, then digitsValue builds
 * the value against a caller-given ceiling, so a syntax error is reported before a range error.
 * Each error message names the parser and quotes the whole input text, sign included.
 */
#include "internal/util/strconv.hpp"

#include <array>
#include <limits>
#include <string>

#include "internal/util/ascii.hpp"
#include "internal/util/quote.hpp"

namespace util {

namespace {

std::unexpected<Error> syntaxError(std::string_view function, std::string_view text) {
  return Fail(std::string(function) + ": parsing " + Quote(text) + ": invalid syntax");
}

std::unexpected<Error> rangeError(std::string_view function, std::string_view text) {
  return Fail(std::string(function) + ": parsing " + Quote(text) + ": value out of range");
}

bool allDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!IsAsciiDigit(c)) return false;
  }
  return true;
}

// The value of a run of digits, or nothing when it exceeds `limit`.
std::expected<std::uint64_t, bool> digitsValue(std::string_view digits, std::uint64_t limit) {
  // Each step checks value * 10 + digit <= limit without overflowing. For example, with limit 255,
  // "255" passes at its last digit because 25 > (255 - 5) / 10 = 25 is false, while "256" fails
  // because 25 > (255 - 6) / 10 = 24.
  std::uint64_t value = 0;
  for (const char c : digits) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (limit - digit) / 10) return std::unexpected(false);
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

std::expected<std::int64_t, Error> ParseInt64(std::string_view text) {
  constexpr std::string_view kFunction = "ParseInt";
  std::string_view digits = text;
  const bool negative = !digits.empty() && digits.front() == '-';
  // A lone sign leaves nothing for allDigits and so counts as a syntax error; "-0" parses as 0.
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (!allDigits(digits)) return syntaxError(kFunction, text);
  // A negative value may reach 2^63, one more than the largest positive one, so
  // "-9223372036854775808" is accepted.
  const std::uint64_t limit =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
  const auto value = digitsValue(digits, limit);
  if (!value) return rangeError(kFunction, text);
  // Negating in unsigned arithmetic and converting back avoids signed overflow; 2^63 becomes the
  // smallest int64.
  if (negative) return static_cast<std::int64_t>(0 - *value);
  return static_cast<std::int64_t>(*value);
}

std::expected<std::uint8_t, Error> ParseUint8(std::string_view text) {
  constexpr std::string_view kFunction = "ParseUint";
  if (!allDigits(text)) return syntaxError(kFunction, text);
  const auto value = digitsValue(text, std::numeric_limits<std::uint8_t>::max());
  if (!value) return rangeError(kFunction, text);
  return static_cast<std::uint8_t>(*value);
}

std::expected<bool, Error> ParseBool(std::string_view text) {
  constexpr std::array<std::string_view, 6> kTrue = {"1", "t", "T", "TRUE", "true", "True"};
  constexpr std::array<std::string_view, 6> kFalse = {"0", "f", "F", "FALSE", "false", "False"};
  for (const auto form : kTrue) {
    if (text == form) return true;
  }
  for (const auto form : kFalse) {
    if (text == form) return false;
  }
  return syntaxError("ParseBool", text);
}

void AppendHex(std::string& out, std::uint32_t value, std::size_t digits, HexLetters letters) {
  const std::string_view symbols =
      letters == HexLetters::small ? "0123456789abcdef" : "0123456789ABCDEF";
  // This counts the significant hex digits, from 1 for zero up to 8 for a full 32-bit value. For
  // example, 0x1A3 needs 3, so with `digits` 5 the output is "00" followed by "1a3".
  std::size_t needed = 1;
  while (needed < 8 && value >> (4 * needed) != 0) ++needed;
  if (digits > needed) out.append(digits - needed, '0');
  // Shifts of 12, 8 and 4 for 0x1A3 take its nibbles from the most significant one down.
  for (std::size_t shift = 4 * needed; shift > 0; shift -= 4) {
    out += symbols[(value >> (shift - 4)) & 0xF];
  }
}

}  // namespace util
