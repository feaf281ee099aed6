#pragma once

#include <array>
#include <string>
#include <vector>

namespace entity {

// The overlays line of the boot environment file, split by kind of token.
struct Overlays {
  std::string MaximumFrequency;   // the frequency token, such as "1416GHz", or empty
  std::string ThrottlingProfile;  // the "profile-ver…" token, or empty
  std::vector<std::string> Interfaces;
  std::array<std::string, 3> I2CFastMode;  // "i2cN-fast-mode" for bus N = index + 1, or empty

  // The line for this record: frequency, profile, interfaces, then the I2C tokens, separated by
  // blanks in this order, which parsing reads back as the same record (empty fields leave their
  // blanks; the result is not trimmed).
  std::string String() const;

  bool operator==(const Overlays&) const = default;
};

}  // namespace entity
