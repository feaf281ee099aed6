/*
 * Builds the program's set of file paths, either from given paths or as the installed layout under
 * an optional root directory.
 */
#include "internal/config/config.hpp"

#include <utility>

namespace config {

Config NewConfig(std::string boardVersionPath, std::string throttlingProfilePath,
                 std::string pinoutPath, std::string maximumFrequencyPath,
                 std::string jumperStatusPath, std::string druskEnvPath,
                 std::string druskControlPath, std::string druskBootMessagePath) {
  // Braced initialization follows the members' order, so the parameters must keep the order of
  // Config's fields.
  return Config{std::move(boardVersionPath), std::move(throttlingProfilePath),
                std::move(pinoutPath),       std::move(maximumFrequencyPath),
                std::move(jumperStatusPath), std::move(druskEnvPath),
                std::move(druskControlPath), std::move(druskBootMessagePath)};
}

Config DefaultConfig(const std::string& root) {
  Config cfg =
      NewConfig(root + "/etc/drusk-control/drusk-board-version",
                root + "/etc/drusk-control/drusk-throttling-profile",
                root + "/etc/drusk-control/drusk-pinout", root + "/etc/drusk-control/drusk-freq",
                root + "/etc/drusk-control/drusk-jumper-status", root + "/boot/druskEnv.txt",
                root + "/etc/drusk-control/drusk-control.yml",
                root + "/etc/drusk-control/drusk-boot-message");
  // The lock path is not among NewConfig's parameters, so it gets the root here: root "/tmp/t"
  // gives "/tmp/t/run/drusk-control/lock".
  cfg.RunLockPath = root + cfg.RunLockPath;
  return cfg;
}

}  // namespace config
