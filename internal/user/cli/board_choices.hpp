#pragma once

#include <string>
#include <vector>

namespace cli {

// What the board's control file offers, for completing command arguments.
class BoardChoices {
 public:
  virtual ~BoardChoices() = default;

  // The overlay text of each predefined pin-out, pin-out 1 first.
  virtual std::vector<std::string> Pinouts() = 0;
  // The interface of each custom port group (empty for none), group 1 first.
  virtual std::vector<std::string> CustomPorts() = 0;
  // The interfaces that the pin-out "custom" selects.
  virtual std::string CustomPinout() = 0;
  // The fast-mode flag of each I2C bus, bus 1 first.
  virtual std::vector<bool> I2CBuses() = 0;
};

}  // namespace cli
