#pragma once

#include <string>

namespace config {

// The eight file paths of the program, fixed at start-up, and the lock that keeps set commands
// from overlapping.
struct Config {
  std::string BoardVersionPath;
  std::string ThrottlingProfilePath;
  std::string PinoutPath;
  std::string MaximumFrequencyPath;
  std::string JumperStatusPath;
  std::string DruskEnvPath;
  std::string DruskControlPath;
  std::string DruskBootMessagePath;
  // In a directory of its own under /run that only root may enter, so that no other user can
  // hold the lock.
  std::string RunLockPath = "/run/drusk-control/lock";
};

// Keeps the default lock path.
Config NewConfig(std::string boardVersionPath, std::string throttlingProfilePath,
                 std::string pinoutPath, std::string maximumFrequencyPath,
                 std::string jumperStatusPath, std::string druskEnvPath,
                 std::string druskControlPath, std::string druskBootMessagePath);

// The paths of an installed board, lock included; with a `root`, the same paths placed under that
// directory.
Config DefaultConfig(const std::string& root = "");

}  // namespace config
