#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace entity {

// The I2C buses whose fast mode the overlays line turns on, numbered from 1.
inline constexpr std::size_t kI2CBuses = 3;

// The token that turns on the fast mode of bus N, at index N - 1.
inline constexpr std::array<std::string_view, kI2CBuses> kI2CFastModeTokens = {
    "i2c1-fast-mode", "i2c2-fast-mode", "i2c3-fast-mode"};

// The overlays line of the boot environment file, split by kind of token.
struct Overlays {
  std::string MaximumFrequency;   // the frequency token, such as "1416GHz", or empty
  std::string ThrottlingProfile;  // the "profile-ver…" token, or empty
  std::vector<std::string> Interfaces;
  std::array<std::string, kI2CBuses> I2CFastMode;  // bus N's token at index N - 1, or empty

  // The line for this record: frequency, profile, interfaces, then the I2C tokens, separated by
  // blanks in this order, which parsing reads back as the same record (empty fields leave their
  // blanks; the result is not trimmed).
  std::string String() const;

  bool operator==(const Overlays&) const = default;
};

}  // namespace entity
