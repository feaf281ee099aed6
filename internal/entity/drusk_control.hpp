#pragma once

#include <vector>

#include "internal/entity/text_list.hpp"

namespace entity {

// The content of the control file.
struct DruskControl {
  TextList Pinout;                // overlay text of each predefined pin-out
  TextList CustomPinout;          // interface of each custom port group, empty for none
  std::vector<bool> I2CFastMode;  // fast-mode flag of each I2C bus

  bool operator==(const DruskControl&) const = default;
};

}  // namespace entity
