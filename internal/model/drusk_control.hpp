#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "internal/entity/overlays.hpp"
#include "internal/user/cli/model.hpp"
#include "internal/util/error.hpp"

namespace model {

using util::Error;

// The six state files, each read and replaced whole.
class DruskStorage {
 public:
  virtual ~DruskStorage() = default;

  virtual std::expected<std::string, Error> ReadBoardVersion() = 0;
  virtual std::expected<std::string, Error> ReadBootMessage() = 0;
  virtual std::expected<std::string, Error> ReadJumperStatus() = 0;
  virtual std::expected<std::string, Error> ReadMaximumFrequency() = 0;
  virtual std::expected<std::string, Error> ReadPinout() = 0;
  virtual std::expected<std::string, Error> ReadThrottlingProfile() = 0;
  virtual std::expected<void, Error> WriteBoardVersion(const std::string& data) = 0;
  virtual std::expected<void, Error> WriteBootMessage(const std::string& data) = 0;
  virtual std::expected<void, Error> WriteJumperStatus(const std::string& data) = 0;
  virtual std::expected<void, Error> WriteMaximumFrequency(const std::string& data) = 0;
  virtual std::expected<void, Error> WritePinout(const std::string& data) = 0;
  virtual std::expected<void, Error> WriteThrottlingProfile(const std::string& data) = 0;
};

// The boot environment file; each set rewrites the file before it returns.
class DruskEnvStorage {
 public:
  virtual ~DruskEnvStorage() = default;

  virtual std::expected<std::string, Error> GetConsole() = 0;
  virtual std::expected<std::uint8_t, Error> GetKernelLogLevel() = 0;
  // A new record parsed from the overlays line; it always has three I2C entries.
  virtual std::expected<entity::Overlays, Error> GetOverlays() = 0;
  virtual std::expected<void, Error> SetConsole(const std::string& console) = 0;
  virtual std::expected<void, Error> SetKernelLogLevel(std::uint8_t level) = 0;
  virtual std::expected<void, Error> SetOverlays(const entity::Overlays& overlays) = 0;
};

// The control file; numbers count from 1 and each set rewrites the file before it returns.
class DruskControlStorage {
 public:
  virtual ~DruskControlStorage() = default;

  virtual std::expected<std::string, Error> GetCustomPort(std::int64_t port) = 0;
  // The non-empty custom ports joined by blanks, trimmed.
  virtual std::expected<std::string, Error> GetCustomPorts() = 0;
  virtual std::expected<bool, Error> GetI2CFastMode(std::int64_t i2cOrder) = 0;
  virtual std::expected<std::string, Error> GetPinout(std::int64_t pinout) = 0;
  virtual std::expected<void, Error> SetCustomPort(std::int64_t port,
                                                   const std::string& _interface) = 0;
  virtual std::expected<void, Error> SetI2CFastMode(std::int64_t i2cOrder, bool fastMode) = 0;
};

// The settings model: decides which files carry each setting and in which order they change.
class DruskControlModel final : public cli::DruskControlModel {
 public:
  DruskControlModel(DruskControlStorage& druskControlStorage, DruskEnvStorage& druskEnvStorage,
                    DruskStorage& druskStorage);

  std::expected<std::string, Error> GetBoardVersion() override;
  std::expected<std::string, Error> GetBootMessage() override;
  std::expected<std::string, Error> GetConsole() override;
  std::expected<std::string, Error> GetCustomPort(std::int64_t customPort) override;
  std::expected<std::string, Error> GetFreq() override;
  std::expected<bool, Error> GetI2CFastMode(std::int64_t i2cOrder) override;
  std::expected<bool, Error> GetJumper() override;
  std::expected<std::uint8_t, Error> GetKernelLogLevel() override;
  std::expected<std::string, Error> GetPinout() override;
  std::expected<std::string, Error> GetThrottlingProfile() override;
  std::expected<void, Error> SetBoardVersion(const std::string& versionBoard) override;
  std::expected<void, Error> SetBootMessage(const std::string& bootMessage) override;
  std::expected<void, Error> SetConsole(const std::string& console) override;
  std::expected<void, Error> SetCustomPort(std::int64_t customPort,
                                           const std::string& _interface) override;
  std::expected<void, Error> SetFreq(const std::string& freq) override;
  std::expected<void, Error> SetI2CFastMode(std::int64_t i2cOrder, bool i2cFastMode) override;
  std::expected<void, Error> SetJumper(bool status) override;
  std::expected<void, Error> SetKernelLogLevel(std::uint8_t kernelLevel) override;
  std::expected<void, Error> SetPinout(const std::string& pinout) override;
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
