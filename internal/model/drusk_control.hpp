#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "internal/model/stores.hpp"
#include "internal/user/cli/model.hpp"

namespace model {

// The settings model: decides which files carry each setting and in which order they change.
// It holds nothing of its own and asks the stores afresh on every call. Errors pass up unchanged.
// An operation that changes two files first reads and checks everything that it can know before
// writing, so a failure then writes nothing; only the second file's write itself failing leaves
// the first file changed.
class DruskControlModel final : public cli::DruskControlModel {
 public:
  DruskControlModel(DruskControlStorage& druskControlStorage, DruskEnvStorage& druskEnvStorage,
                    DruskStorage& druskStorage);

  std::expected<std::string, Error> GetBoardVersion() override;
  std::expected<std::string, Error> GetBootMessage() override;
  std::expected<std::string, Error> GetConsole() override;
  std::expected<std::string, Error> GetCustomPort(std::int64_t customPort) override;
  // Reads the frequency state file.
  std::expected<std::string, Error> GetFreq() override;
  // Reads the control file's flag for bus `i2cOrder`, whatever the overlays line holds.
  std::expected<bool, Error> GetI2CFastMode(std::int64_t i2cOrder) override;
  // True exactly when the jumper state file holds the single byte "1".
  std::expected<bool, Error> GetJumper() override;
  std::expected<std::uint8_t, Error> GetKernelLogLevel() override;
  // Reads the pin-out state file: what the last SetPinout stored, whatever the overlays line holds.
  std::expected<std::string, Error> GetPinout() override;
  // Reads the throttling-profile state file.
  std::expected<std::string, Error> GetThrottlingProfile() override;
  // Writes the board-version state file, and nothing else.
  std::expected<void, Error> SetBoardVersion(const std::string& versionBoard) override;
  // Writes the boot-message state file, and nothing else.
  std::expected<void, Error> SetBootMessage(const std::string& bootMessage) override;
  // Writes "console" into the boot environment file, and nothing else.
  std::expected<void, Error> SetConsole(const std::string& console) override;
  // Writes the control file only: the overlays line and the pin-out state file stay as they are.
  // An interface that the boot environment store would refuse in the overlays line writes nothing.
  std::expected<void, Error> SetCustomPort(std::int64_t customPort,
                                           const std::string& _interface) override;
  // Writes the overlays line (its frequency token changes only for the four known texts), then
  // `freq` as it is into the frequency state file; a missing state file writes nothing.
  std::expected<void, Error> SetFreq(const std::string& freq) override;
  // Builds the overlays line with all three I2C tokens from the control file's flags as the set
  // leaves them and checks that the boot environment store would write it (a failure, or a flag
  // that cannot be read, writes nothing); then writes the flag into the control file, then the
  // line.
  std::expected<void, Error> SetI2CFastMode(std::int64_t i2cOrder, bool i2cFastMode) override;
  // Writes "1" or "0", without a line end, into the jumper state file.
  std::expected<void, Error> SetJumper(bool status) override;
  // Writes "loglevel" into the boot environment file, and nothing else.
  std::expected<void, Error> SetKernelLogLevel(std::uint8_t kernelLevel) override;
  // Reads the overlays line and the chosen pin-out (the custom ports for "custom", else a number)
  // and checks the pin-out state file before it writes anything; writes the line with that
  // pin-out's interfaces, then `pinout` as typed into the pin-out state file.
  std::expected<void, Error> SetPinout(const std::string& pinout) override;
  // Writes the overlays line with the new profile token, then the throttling-profile state file;
  // a missing state file writes nothing.
  std::expected<void, Error> SetThrottlingProfile(const std::string& throttlingProfile) override;

 private:
  // Reads the overlays line, lets `change` alter the record and writes the line back.
  template <typename Change>
  std::expected<void, Error> changeOverlays(Change change);

  DruskControlStorage& druskControlStorage;
  DruskEnvStorage& druskEnvStorage;
  DruskStorage& druskStorage;
};

// The model over the three stores, which must outlive it.
DruskControlModel NewDruskControlModel(DruskControlStorage& druskControlStorage,
                                       DruskEnvStorage& druskEnvStorage,
                                       DruskStorage& druskStorage);

}  // namespace model
