#pragma once

#include <string>
#include <vector>

namespace entity {

// The content of the control file.
struct DruskControl {
  std::vector<std::string> Pinout;        // overlay text of each predefined pin-out
  std::vector<std::string> CustomPinout;  // interface of each custom port group, empty for none
  std::vector<bool> I2CFastMode;          // fast-mode flag of each I2C bus

  bool operator==(const DruskControl&) const = default;
};

}  // namespace entity
