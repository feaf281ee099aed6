#pragma once

#include <string_view>

#include "internal/entity/overlays.hpp"

// The pieces that the six patterns of the overlays line are made of, shared by the whole-line
// scanner and the search around joins.
namespace helpers::overlays {

inline constexpr std::string_view kGigahertz = "GHz";
inline constexpr std::string_view kProfilePrefix = "profile-ver";
using entity::kI2CFastModeTokens;

// The bytes that \s stands for: blank, tab, line feed, form feed and carriage return.
inline bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

}  // namespace helpers::overlays
