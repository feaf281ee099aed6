#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "internal/entity/overlays.hpp"
#include "internal/ini/document.hpp"
#include "internal/model/stores.hpp"
#include "internal/util/error.hpp"

namespace storage {

// The largest boot environment file that is loaded (16 MiB), far above any real one; a larger
// file, or one bound to an endless device, is refused instead of exhausting the board.
inline constexpr std::size_t kMaxBootEnvironmentBytes = std::size_t{16} << 20;

// The boot environment file: the whole document stays in memory for the run and every set
// writes all of it back to `path`. Only the keys of the default section are used. A set refuses,
// writing nothing, a value that the boot loader would read otherwise than the get then gives it.
class DruskEnvStorage final : public model::DruskEnvStorage {
 public:
  DruskEnvStorage(ini::Document iniFile, std::string path);

  // The expanded value of "console".
  std::expected<std::string, util::Error> GetConsole() override;
  // The expanded value of "loglevel" as a decimal number from 0 to 255.
  std::expected<std::uint8_t, util::Error> GetKernelLogLevel() override;
  // The record parsed from the expanded value of "overlays".
  std::expected<entity::Overlays, util::Error> GetOverlays() override;
  // Sets "console" to `console` as it is and writes the file.
  std::expected<void, util::Error> SetConsole(const std::string& console) override;
  // Sets "loglevel" to `level` in decimal and writes the file.
  std::expected<void, util::Error> SetKernelLogLevel(std::uint8_t level) override;
  // Sets "overlays" to the composed line, trimmed of white space, and writes the file.
  std::expected<void, util::Error> SetOverlays(const entity::Overlays& overlays) override;
  // Fails as SetOverlays would, and writes nothing.
  std::expected<void, util::Error> CheckOverlays(const entity::Overlays& overlays) override;
  // Fails when `_interface` in the overlays line would be read otherwise by the boot loader.
  std::expected<void, util::Error> CheckInterface(const std::string& _interface) override;

 private:
  std::expected<std::string, util::Error> getExpanded(std::string_view key) const;
  std::expected<std::string, util::Error> checkedText(std::string_view key,
                                                      const std::string& value) const;
  std::expected<std::string, util::Error> withValue(std::string_view key, const std::string& value,
                                                    bool keep);
  std::expected<void, util::Error> set(std::string_view key, const std::string& value);

  ini::Document iniFile;
  std::string path;
};

// The store over the file at `path`, loaded whole. Fails with the reading error of the file, or
// with "<path>:<line>: <what is wrong>" for a line that breaks the format.
std::expected<DruskEnvStorage, util::Error> NewDruskEnvStorage(const std::string& path);

}  // namespace storage
