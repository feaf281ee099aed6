#pragma once

#include <string>

namespace config {

// The eight file paths of the program, fixed at start-up.
struct Config {
  std::string BoardVersionPath;
  std::string ThrottlingProfilePath;
  std::string PinoutPath;
  std::string MaximumFrequencyPath;
  std::string JumperStatusPath;
  std::string DruskEnvPath;
  std::string DruskControlPath;
  std::string DruskBootMessagePath;
};

// A Config holding the eight paths unchanged, in field order.
Config NewConfig(std::string boardVersionPath, std::string throttlingProfilePath,
                 std::string pinoutPath, std::string maximumFrequencyPath,
                 std::string jumperStatusPath, std::string druskEnvPath,
                 std::string druskControlPath, std::string druskBootMessagePath);

// The paths of an installed board; with a `root`, the same paths placed under that directory.
Config DefaultConfig(const std::string& root = "");

}  // namespace config
