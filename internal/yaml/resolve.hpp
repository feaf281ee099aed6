#pragma once

#include <optional>
#include <string_view>

namespace yaml {

// What a plain (unquoted, untagged) scalar is read as.
enum class PlainKind { null, boolean, number, timestamp, merge, text };

// True for the null words: the empty text, "~", "null", "Null", "NULL".
bool IsNullWord(std::string_view text);

// The value of "true", "True", "TRUE", "false", "False" or "FALSE"; none for any other text.
std::optional<bool> ParseBoolWord(std::string_view text);

// The value of the older boolean words: "y", "Y", "yes", "Yes", "YES", "on", "On", "ON" (true) and
// "n", "N", "no", "No", "NO", "off", "Off", "OFF" (false); none for any other text.
std::optional<bool> ParseOldBoolWord(std::string_view text);

// What `text` is read as when it stands bare: null and boolean words (old ones included), numbers
// (integers in 64-bit range in any base, floats in double range, .nan/.inf forms, sexagesimal
// numbers), valid time stamps, the merge key "<<", or else a text.
PlainKind ResolvePlain(std::string_view text);

// True when `text` written bare would be read back as something other than a text.
inline bool ReadsAsNonText(std::string_view text) {
  return ResolvePlain(text) != PlainKind::text;
}

// A short English name of the kind: "null", "boolean", "number", "time stamp", "merge key", "text".
std::string_view PlainKindName(PlainKind kind);

// True for an integer within the signed or unsigned 64-bit range once underscores are removed:
// an optional sign, then decimal digits, or 0x/0o/0b (either case) or a leading 0 and digits of
// that base.
bool IsInteger(std::string_view text);

// True for a decimal float matching [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)? whose
// value is within the double range.
bool IsDecimalFloat(std::string_view text);

// True for a sexagesimal number: [-+]?[0-9][0-9_]*(:[0-5]?[0-9])+(\.[0-9_]*)? such as "1:20".
bool IsSexagesimal(std::string_view text);

// True for a valid date YYYY-M-D, alone, or followed by T or t, a time H:M:S with an optional
// fraction and a zone (Z or ±HH:MM), or followed by one blank and such a time without zone.
bool IsTimestamp(std::string_view text);

}  // namespace yaml
