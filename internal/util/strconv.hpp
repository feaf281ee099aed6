#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "internal/util/error.hpp"

namespace util {

// A signed 64-bit decimal: one optional "+" or "-", then one or more ASCII digits, nothing else.
std::expected<std::int64_t, Error> ParseInt64(std::string_view text);

// An unsigned 8-bit decimal: one or more ASCII digits and nothing else, value 0 to 255.
std::expected<std::uint8_t, Error> ParseUint8(std::string_view text);

// "1", "t", "T", "TRUE", "true", "True" are true; "0", "f", "F", "FALSE", "false", "False" false.
std::expected<bool, Error> ParseBool(std::string_view text);

// The letters that stand for the hexadecimal digits 10 to 15.
enum class HexLetters { small, capital };

// Appends `value` in hexadecimal, padded with zeros to at least `digits` digits.
void AppendHex(std::string& out, std::uint32_t value, std::size_t digits, HexLetters letters);

}  // namespace util
