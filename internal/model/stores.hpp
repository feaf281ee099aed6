#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "internal/entity/overlays.hpp"
#include "internal/util/error.hpp"

namespace model {

using util::Error;

// The stores as the model sees them. In each, a set or write that would give a file the bytes it
// holds already writes nothing, and a failed one leaves the file's old content unless its error
// says that the new content is in place.

// The six state files, each read and replaced whole on every call, as an opaque text.
class DruskStorage {
 public:
  virtual ~DruskStorage() = default;

  // Each read gives the whole content of its state file unchanged, or the file system's error.
  virtual std::expected<std::string, Error> ReadBoardVersion() = 0;
  virtual std::expected<std::string, Error> ReadBootMessage() = 0;
  virtual std::expected<std::string, Error> ReadJumperStatus() = 0;
  virtual std::expected<std::string, Error> ReadMaximumFrequency() = 0;
  virtual std::expected<std::string, Error> ReadPinout() = 0;
  virtual std::expected<std::string, Error> ReadThrottlingProfile() = 0;
  // Each write replaces the content of its state file by `data`; a missing file is an error and
  // is not created.
  virtual std::expected<void, Error> WriteBoardVersion(const std::string& data) = 0;
  virtual std::expected<void, Error> WriteBootMessage(const std::string& data) = 0;
  virtual std::expected<void, Error> WriteJumperStatus(const std::string& data) = 0;
  virtual std::expected<void, Error> WriteMaximumFrequency(const std::string& data) = 0;
  virtual std::expected<void, Error> WritePinout(const std::string& data) = 0;
  virtual std::expected<void, Error> WriteThrottlingProfile(const std::string& data) = 0;
  // Each check fails as the write of its state file would before writing anything (the file is
  // missing); it writes nothing. A set of two files checks this before it changes the other one.
  virtual std::expected<void, Error> CheckMaximumFrequency() = 0;
  virtual std::expected<void, Error> CheckPinout() = 0;
  virtual std::expected<void, Error> CheckThrottlingProfile() = 0;
};

// The boot environment file, loaded once: the gets read the loaded document, and each set changes
// one key in it and rewrites the whole file before it returns. A set fails, writing nothing, when
// the boot loader would read the new value otherwise than the get then gives it.
class DruskEnvStorage {
 public:
  virtual ~DruskEnvStorage() = default;

  // The value of "console"; a missing key is an error.
  virtual std::expected<std::string, Error> GetConsole() = 0;
  // The value of "loglevel" as a number from 0 to 255; a missing key or another text is an error.
  virtual std::expected<std::uint8_t, Error> GetKernelLogLevel() = 0;
  // A new record parsed from "overlays", the caller's to change; it always has three I2C entries.
  virtual std::expected<entity::Overlays, Error> GetOverlays() = 0;
  virtual std::expected<void, Error> SetConsole(const std::string& console) = 0;
  // Sets "loglevel" to `level` in decimal and rewrites the file.
  virtual std::expected<void, Error> SetKernelLogLevel(std::uint8_t level) = 0;
  // Sets "overlays" to the line composed from `overlays` and rewrites the file.
  virtual std::expected<void, Error> SetOverlays(const entity::Overlays& overlays) = 0;
  // Fails as SetOverlays would fail for `overlays` before writing; writes nothing.
  virtual std::expected<void, Error> CheckOverlays(const entity::Overlays& overlays) = 0;
  // Fails when the boot loader would read `_interface`, standing in the overlays line, otherwise
  // than drusk-control; writes nothing.
  virtual std::expected<void, Error> CheckInterface(const std::string& _interface) = 0;
};

// The control file, loaded once: numbers count from 1, and a number outside its list is an error
// that changes nothing; each set changes the loaded record and rewrites the whole file.
class DruskControlStorage {
 public:
  virtual ~DruskControlStorage() = default;

  virtual std::expected<std::string, Error> GetCustomPort(std::int64_t port) = 0;
  // The non-empty custom ports joined by blanks, trimmed.
  virtual std::expected<std::string, Error> GetCustomPorts() = 0;
  virtual std::expected<bool, Error> GetI2CFastMode(std::int64_t i2cOrder) = 0;
  // The overlay text of predefined pin-out `pinout`.
  virtual std::expected<std::string, Error> GetPinout(std::int64_t pinout) = 0;
  virtual std::expected<void, Error> SetCustomPort(std::int64_t port,
                                                   const std::string& _interface) = 0;
  virtual std::expected<void, Error> SetI2CFastMode(std::int64_t i2cOrder, bool fastMode) = 0;
};

}  // namespace model
