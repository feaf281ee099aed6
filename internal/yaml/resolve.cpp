/*
 * Classifies plain scalars by testing them against fixed word tables and the number and time stamp
 * scanners, where the first match wins. ResolvePlain tries null words, then both sets of boolean
 * words, then the merge key, then numbers, then time stamps; anything left is text. PlainKindName
 * turns a kind into a short English name.
 */
#include "internal/yaml/resolve.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "internal/util/ascii.hpp"

namespace yaml {

namespace {

// Linear search with exact, case-sensitive matching, so "nULL" is not a null word; the tables hold
// at most twelve entries.
template <std::size_t N>
bool isOneOf(std::string_view text, const std::array<std::string_view, N>& words) {
  return std::find(words.begin(), words.end(), text) != words.end();
}

constexpr std::array<std::string_view, 5> kNullWords = {"", "~", "null", "Null", "NULL"};
constexpr std::array<std::string_view, 3> kTrueWords = {"true", "True", "TRUE"};
constexpr std::array<std::string_view, 3> kFalseWords = {"false", "False", "FALSE"};
constexpr std::array<std::string_view, 8> kOldTrueWords = {"y",   "Y",  "yes", "Yes",
                                                           "YES", "on", "On",  "ON"};
constexpr std::array<std::string_view, 8> kOldFalseWords = {"n",  "N",   "no",  "No",
                                                            "NO", "off", "Off", "OFF"};
constexpr std::array<std::string_view, 12> kSpecialFloats = {".nan",  ".NaN",  ".NAN",  ".inf",
                                                             ".Inf",  ".INF",  "+.inf", "+.Inf",
                                                             "+.INF", "-.inf", "-.Inf", "-.INF"};

// front() needs non-empty text; ResolvePlain ensures this by testing the null words, which include
// the empty text, first. Underscores are dropped only for the integer and float checks, so "1_000"
// is tested as "1000". The sexagesimal check gets the text as written, since its pattern allows
// underscores.
bool isNumber(std::string_view text) {
  if (isOneOf(text, kSpecialFloats)) return true;
  const char first = text.front();
  if (first == '.') return IsDecimalFloat(text);
  if (!util::IsAsciiDigit(first) && first != '+' && first != '-') return false;
  std::string digits(text);
  std::erase(digits, '_');
  return IsInteger(digits) || IsDecimalFloat(digits) || IsSexagesimal(text);
}

}  // namespace

bool IsNullWord(std::string_view text) {
  return isOneOf(text, kNullWords);
}

std::optional<bool> ParseBoolWord(std::string_view text) {
  if (isOneOf(text, kTrueWords)) return true;
  if (isOneOf(text, kFalseWords)) return false;
  return std::nullopt;
}

std::optional<bool> ParseOldBoolWord(std::string_view text) {
  if (isOneOf(text, kOldTrueWords)) return true;
  if (isOneOf(text, kOldFalseWords)) return false;
  return std::nullopt;
}

PlainKind ResolvePlain(std::string_view text) {
  if (IsNullWord(text)) return PlainKind::null;
  if (ParseBoolWord(text) || ParseOldBoolWord(text)) return PlainKind::boolean;
  if (text == "<<") return PlainKind::merge;
  if (isNumber(text)) return PlainKind::number;
  if (IsTimestamp(text)) return PlainKind::timestamp;
  return PlainKind::text;
}

// The text case breaks out of the switch, so that case and any value outside the enumerators both
// reach the final return.
std::string_view PlainKindName(PlainKind kind) {
  switch (kind) {
    case PlainKind::null:
      return "null";
    case PlainKind::boolean:
      return "boolean";
    case PlainKind::number:
      return "number";
    case PlainKind::timestamp:
      return "time stamp";
    case PlainKind::merge:
      return "merge key";
    case PlainKind::text:
      break;
  }
  return "text";
}

}  // namespace yaml
