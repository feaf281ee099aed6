#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "internal/util/ascii.hpp"
#include "internal/yaml/resolve.hpp"

// Hand-written scanners for the number forms of plain scalars.

namespace yaml {

namespace {

int digitValue(char c) {
  if (util::IsAsciiDigit(c)) return c - '0';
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
  while (pos < text.size() && util::IsAsciiDigit(text[pos])) ++pos;
  return pos;
}

std::size_t skipDigitsAndUnderscores(std::string_view text, std::size_t pos) {
  while (pos < text.size() && (util::IsAsciiDigit(text[pos]) || text[pos] == '_')) ++pos;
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

// The least magnitude that a double cannot hold, 2^1024 - 2^970 (half-way between the largest
// double and 2^1024, which rounds up since the largest double is odd), as its 309 decimal digits.
// Comparing digits keeps the float parser of the C++ library, and the locale and memory-resource
// code it brings into a static binary, out of the program.
constexpr std::string_view kOverflowDigits =
    "1797693134862315807937289714053034150799341327100378269361737789804449682927647509466490"
    "1797758720709633028641669288791094655554785194040263065748867150582068190890200070838367"
    "6273854845817711531764475730270069855571366959622842914819860834936475292719074168444365"
    "510704342711559699508093042880177904174497792";

// The significant digits of a matched float, without leading and trailing zeros, and its
// decimal exponent: the value is 0.digits times ten to the exponent.
struct Significand {
  std::string digits;
  long long exponent = 0;
};

// The exponent behind "e", saturated far beyond any that matters.
long long exponentOf(std::string_view text) {
  constexpr long long kSaturated = 1'000'000'000;
  std::size_t pos = 0;
  const bool negative = text[pos] == '-';
  if (text[pos] == '+' || text[pos] == '-') ++pos;
  long long exponent = 0;
  for (; pos < text.size() && exponent < kSaturated; ++pos)
    exponent = exponent * 10 + (text[pos] - '0');
  return negative ? -exponent : exponent;
}

Significand significandOf(std::string_view text) {
  if (text[0] == '+' || text[0] == '-') text.remove_prefix(1);
  const std::size_t mark = text.find_first_of("eE");
  const std::string_view mantissa = text.substr(0, mark);
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  std::string digits(mantissa.substr(0, point));
  if (point < mantissa.size()) digits += mantissa.substr(point + 1);
  Significand result;
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return result;
  result.digits = digits.substr(first, digits.find_last_not_of('0') + 1 - first);
  result.exponent = static_cast<long long>(point) - static_cast<long long>(first);
  if (mark != std::string_view::npos) result.exponent += exponentOf(text.substr(mark + 1));
  return result;
}

// True when the matched float is too large in magnitude for a double.
bool overflows(std::string_view text) {
  const Significand value = significandOf(text);
  if (value.digits.empty()) return false;  // zero
  const auto limitExponent = static_cast<long long>(kOverflowDigits.size());
  if (value.exponent != limitExponent) return value.exponent > limitExponent;
  return value.digits >= kOverflowDigits;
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
  // An underflow still reads as a number (zero), an overflow does not.
  return scanFloat(text) == text.size() && !overflows(text);
}

bool IsSexagesimal(std::string_view text) {
  std::size_t pos = 0;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
  if (pos == text.size() || !util::IsAsciiDigit(text[pos])) return false;
  pos = skipDigitsAndUnderscores(text, pos + 1);
  std::size_t groups = 0;
  while (pos < text.size() && text[pos] == ':') {
    ++pos;
    if (pos == text.size() || !util::IsAsciiDigit(text[pos])) return false;
    const bool twoDigits =
        text[pos] <= '5' && pos + 1 < text.size() && util::IsAsciiDigit(text[pos + 1]);
    pos += twoDigits ? 2 : 1;
    ++groups;
  }
  if (groups == 0) return false;
  if (pos < text.size() && text[pos] == '.') pos = skipDigitsAndUnderscores(text, pos + 1);
  return pos == text.size();
}

}  // namespace yaml
