#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

#include "internal/entity/drusk_control.hpp"
#include "internal/model/stores.hpp"
#include "internal/util/error.hpp"

namespace storage {

// The largest control file that is loaded (16 MiB), far above any real one; a larger file, or one
// bound to an endless device, is refused instead of exhausting the board.
inline constexpr std::size_t kMaxControlFileBytes = std::size_t{16} << 20;

// A custom port number outside the list of custom ports.
inline const util::Error PortUnreachable{"данный порт не доступен"};
// A pin-out number outside the list of pin-outs.
inline const util::Error PinoutUnreachable{"данная распиновка не доступна"};
// An I2C order outside the list of I2C fast-mode flags.
inline const util::Error I2CBusUnreachable{"данная шина I2C не доступна"};

// The control file, loaded once; each set writes the whole record back in canonical form.
// Numbers count from 1; a number outside its list changes nothing and gives the list's error.
class DruskControlStorage final : public model::DruskControlStorage {
 public:
  DruskControlStorage(std::string path, entity::DruskControl druskControl);

  // Entry `port` of the custom ports, or PortUnreachable.
  std::expected<std::string, util::Error> GetCustomPort(std::int64_t port) override;
  // The non-empty custom ports joined by one blank each, white space trimmed at both ends.
  std::expected<std::string, util::Error> GetCustomPorts() override;
  // Flag `i2cOrder` of the I2C fast-mode list, or I2CBusUnreachable.
  std::expected<bool, util::Error> GetI2CFastMode(std::int64_t i2cOrder) override;
  // Entry `pinout` of the pin-outs, or PinoutUnreachable.
  std::expected<std::string, util::Error> GetPinout(std::int64_t pinout) override;
  // Sets custom port `port` to `_interface` and rewrites the file; PortUnreachable when outside.
  std::expected<void, util::Error> SetCustomPort(std::int64_t port,
                                                 const std::string& _interface) override;
  // Sets flag `i2cOrder` and rewrites the file; I2CBusUnreachable when outside.
  std::expected<void, util::Error> SetI2CFastMode(std::int64_t i2cOrder, bool fastMode) override;

 private:
  // Replaces the file's content with the canonical form of the record.
  std::expected<void, util::Error> updateDruskControl();

  std::string path;
  entity::DruskControl druskControl;
};

// The store over the control file at `path`, loaded and decoded whole; fails with the file
// system's error or the decoding error.
std::expected<DruskControlStorage, util::Error> NewDruskControlStorage(const std::string& path);

}  // namespace storage
