#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

#include "internal/yaml/resolve.hpp"

// Hand-written scanners for the number forms of plain scalars.

namespace yaml {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

int digitValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// The base that a prefix selects, and the digits after it.
int splitBase(std::string_view& digits) {
  if (digits.size() < 2 || digits[0] != '0') return 10;
  switch (digits[1]) {
    case 'x':
    case 'X':
      digits.remove_prefix(2);
      return 16;
    case 'o':
    case 'O':
      digits.remove_prefix(2);
      return 8;
    case 'b':
    case 'B':
      digits.remove_prefix(2);
      return 2;
    default:
      digits.remove_prefix(1);
      return 8;
  }
}

// The magnitude of `digits` in `base`; none when a digit is invalid or it exceeds 64 bits.
std::optional<std::uint64_t> magnitude(std::string_view digits, int base) {
  if (digits.empty()) return std::nullopt;
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (const char c : digits) {
    const auto digit = static_cast<std::uint64_t>(digitValue(c));
    if (digit >= static_cast<std::uint64_t>(base)) return std::nullopt;
    if (value > (kMax - digit) / static_cast<std::uint64_t>(base)) return std::nullopt;
    value = value * static_cast<std::uint64_t>(base) + digit;
  }
  return value;
}

std::size_t skipDigits(std::string_view text, std::size_t pos) {
  while (pos < text.size() && isDigit(text[pos])) ++pos;
  return pos;
}

std::size_t skipDigitsAndUnderscores(std::string_view text, std::size_t pos) {
  while (pos < text.size() && (isDigit(text[pos]) || text[pos] == '_')) ++pos;
  return pos;
}

// Where the float syntax ends, or npos when `text` does not match it.
std::size_t scanFloat(std::string_view text) {
  std::size_t pos = 0;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
  const std::size_t start = pos;
  if (pos < text.size() && text[pos] == '.') {
    pos = skipDigits(text, pos + 1);
    if (pos == start + 1) return std::string_view::npos;
  } else {
    pos = skipDigits(text, pos);
    if (pos == start) return std::string_view::npos;
    if (pos < text.size() && text[pos] == '.') pos = skipDigits(text, pos + 1);
  }
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    const std::size_t exponentStart = pos;
    pos = skipDigits(text, pos);
    if (pos == exponentStart) return std::string_view::npos;
  }
  return pos;
}

// The decimal order of magnitude of a matched float, roughly; only its sign is used, to tell an
// overflow from an underflow when the value is out of range.
long long orderOfMagnitude(std::string_view text) {
  std::size_t pos = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  const std::size_t integerEnd = skipDigits(text, pos);
  long long order = 0;
  const std::size_t firstSignificant = text.find_first_of("123456789", pos);
  const std::size_t mantissaEnd = text.find_first_of("eE", pos);
  if (firstSignificant >= mantissaEnd) return -1;  // zero never overflows
  if (firstSignificant < integerEnd) {
    order = static_cast<long long>(integerEnd - firstSignificant);
  } else {
    order = -static_cast<long long>(firstSignificant - integerEnd - 1);
  }
  if (mantissaEnd == std::string_view::npos) return order;
  pos = mantissaEnd + 1;
  const bool negative = text[pos] == '-';
  if (text[pos] == '+' || text[pos] == '-') ++pos;
  long long exponent = 0;
  for (; pos < text.size() && exponent < 1'000'000'000; ++pos)
    exponent = exponent * 10 + (text[pos] - '0');
  return order + (negative ? -exponent : exponent);
}

}  // namespace

bool IsInteger(std::string_view text) {
  std::string cleaned(text);
  std::erase(cleaned, '_');
  std::string_view digits = cleaned;
  char sign = 0;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    sign = digits[0];
    digits.remove_prefix(1);
  }
  const int base = splitBase(digits);
  const auto value = magnitude(digits, base);
  if (!value) return false;
  constexpr auto kMaxSigned = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (sign == '+') return *value <= kMaxSigned;
  if (sign == '-') return *value <= kMaxSigned + 1;
  return true;
}

bool IsDecimalFloat(std::string_view text) {
  if (scanFloat(text) != text.size()) return false;
  double value = 0;
  const char* begin = text.data();
  if (*begin == '+') ++begin;  // from_chars takes no plus sign
  const auto result = std::from_chars(begin, text.data() + text.size(), value);
  if (result.ec == std::errc()) return true;
  // Out of range: an underflow still reads as a number (zero), an overflow does not.
  return result.ec == std::errc::result_out_of_range && orderOfMagnitude(text) < 0;
}

bool IsSexagesimal(std::string_view text) {
  std::size_t pos = 0;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
  if (pos == text.size() || !isDigit(text[pos])) return false;
  pos = skipDigitsAndUnderscores(text, pos + 1);
  std::size_t groups = 0;
  while (pos < text.size() && text[pos] == ':') {
    ++pos;
    if (pos == text.size() || !isDigit(text[pos])) return false;
    const bool twoDigits = text[pos] <= '5' && pos + 1 < text.size() && isDigit(text[pos + 1]);
    pos += twoDigits ? 2 : 1;
    ++groups;
  }
  if (groups == 0) return false;
  if (pos < text.size() && text[pos] == '.') pos = skipDigitsAndUnderscores(text, pos + 1);
  return pos == text.size();
}

}  // namespace yaml
