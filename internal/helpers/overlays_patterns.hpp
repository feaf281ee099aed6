#pragma once

#include <string_view>

// The pieces that the six patterns of the overlays line are made of, shared by the whole-line
// scanner and the search around joins.
namespace helpers::overlays {

inline constexpr std::string_view kGigahertz = "GHz";
inline constexpr std::string_view kProfilePrefix = "profile-ver";
inline constexpr std::string_view kI2CTokens[] = {"i2c1-fast-mode", "i2c2-fast-mode",
                                                  "i2c3-fast-mode"};

// The bytes that \s stands for: blank, tab, line feed, form feed and carriage return.
inline bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

}  // namespace helpers::overlays
