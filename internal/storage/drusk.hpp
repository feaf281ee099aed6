#pragma once

#include <cstddef>
#include <expected>
#include <string>

#include "internal/config/config.hpp"
#include "internal/model/stores.hpp"
#include "internal/util/error.hpp"

namespace storage {

using util::Error;

// The largest state file that is read (1 MiB): a value is a few bytes, and a file bound to an
// endless device such as /dev/zero must not be read without end.
inline constexpr std::size_t kMaxStateFileBytes = std::size_t{1} << 20;

// The six one-value state files. Each is read and replaced whole, as an opaque text; a missing
// state file is never created.
class DruskStorage final : public model::DruskStorage {
 public:
  explicit DruskStorage(const config::Config& cfg);

  std::expected<std::string, Error> ReadBoardVersion() override;
  std::expected<std::string, Error> ReadBootMessage() override;
  std::expected<std::string, Error> ReadJumperStatus() override;
  std::expected<std::string, Error> ReadMaximumFrequency() override;
  std::expected<std::string, Error> ReadPinout() override;
  std::expected<std::string, Error> ReadThrottlingProfile() override;
  std::expected<void, Error> WriteBoardVersion(const std::string& data) override;
  std::expected<void, Error> WriteBootMessage(const std::string& data) override;
  std::expected<void, Error> WriteJumperStatus(const std::string& data) override;
  std::expected<void, Error> WriteMaximumFrequency(const std::string& data) override;
  std::expected<void, Error> WritePinout(const std::string& data) override;
  std::expected<void, Error> WriteThrottlingProfile(const std::string& data) override;
  std::expected<void, Error> CheckMaximumFrequency() override;
  std::expected<void, Error> CheckPinout() override;
  std::expected<void, Error> CheckThrottlingProfile() override;

 private:
  std::expected<std::string, Error> readFile(const std::string& path);
  // Fails, creating nothing, when `path` does not exist.
  std::expected<void, Error> writeFile(const std::string& path, const std::string& data);
  // Fails as writeFile would before it writes anything.
  std::expected<void, Error> checkFile(const std::string& path);

  const config::Config& cfg;
};

// The store over the paths of `cfg`, which must outlive it; touches no file.
DruskStorage NewDruskStorage(const config::Config& cfg);

}  // namespace storage
