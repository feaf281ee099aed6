/*
 * Joins an overlays record's tokens into one line.
 */
#include "internal/entity/overlays.hpp"

namespace entity {

std::string Overlays::String() const {
  std::string line = MaximumFrequency + " " + ThrottlingProfile + " ";
  for (std::size_t i = 0; i < Interfaces.size(); ++i) {
    if (Interfaces[i].empty()) continue;
    if (i > 0) line += ' ';
    line += Interfaces[i];
  }
  for (std::size_t i = 0; i < I2CFastMode.size(); ++i) {
    if (I2CFastMode[i].empty()) continue;
    // Example: "1416GHz", no profile, interfaces {"uart"} and bus 2 give "1416GHz  uart
    // i2c2-fast-mode", the empty profile leaving two blanks.
    if (i > 0 || !Interfaces.empty()) line += ' ';
    line += I2CFastMode[i];
  }
  return line;
}

}  // namespace entity
