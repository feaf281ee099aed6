/*
 * Declares the interface that command handlers call through the global Model pointer. Each of the
 * ten settings has a get and a set, and each returns its value, or nothing for a set, or an Error,
 * in std::expected. A handler ends the process on any error, so these calls are made once per run.
 */
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "internal/util/error.hpp"

namespace cli {

using util::Error;

// The settings model as the commands see it; an absent error means success.
class DruskControlModel {
 public:
  // Virtual, so that an implementation can be destroyed through this interface.
  virtual ~DruskControlModel() = default;

  virtual std::expected<std::string, Error> GetBoardVersion() = 0;
  virtual std::expected<std::string, Error> GetBootMessage() = 0;
  virtual std::expected<std::string, Error> GetConsole() = 0;
  // The commands pass the group number as NumberOrExit parsed it, with no range check of their
  // own, so 0 or -1 reaches the model unchanged.
  virtual std::expected<std::string, Error> GetCustomPort(std::int64_t customPort) = 0;
  virtual std::expected<std::string, Error> GetFreq() = 0;
  // The bus number arrives as parsed, unchecked for range; the flag is printed as "true" or
  // "false".
  virtual std::expected<bool, Error> GetI2CFastMode(std::int64_t i2cOrder) = 0;
  virtual std::expected<bool, Error> GetJumper() = 0;
  // PrintValue prints this in decimal, so level 4 appears as "4".
  virtual std::expected<std::uint8_t, Error> GetKernelLogLevel() = 0;
  virtual std::expected<std::string, Error> GetPinout() = 0;
  virtual std::expected<std::string, Error> GetThrottlingProfile() = 0;
  virtual std::expected<void, Error> SetBoardVersion(const std::string& versionBoard) = 0;
  virtual std::expected<void, Error> SetBootMessage(const std::string& bootMessage) = 0;
  virtual std::expected<void, Error> SetConsole(const std::string& console) = 0;
  // The group number is passed unchecked as parsed; `_interface` is passed as the word typed.
  virtual std::expected<void, Error> SetCustomPort(std::int64_t customPort,
                                                   const std::string& _interface) = 0;
  virtual std::expected<void, Error> SetFreq(const std::string& freq) = 0;
  virtual std::expected<void, Error> SetI2CFastMode(std::int64_t i2cOrder, bool i2cFastMode) = 0;
  virtual std::expected<void, Error> SetJumper(bool status) = 0;
  virtual std::expected<void, Error> SetKernelLogLevel(std::uint8_t kernelLevel) = 0;
  virtual std::expected<void, Error> SetPinout(const std::string& pinout) = 0;
  virtual std::expected<void, Error> SetThrottlingProfile(const std::string& throttlingProfile) = 0;
};

}  // namespace cli
