/*
 * Keeps the control file's record in memory and serves the model's gets and sets from it.
 * NewDruskControlStorage reads the file once, capped at kMaxControlFileBytes, and decodes it. Gets
 * then only read the record. Each set maps its 1-based number through indexOf, changes the record
 * and rewrites the whole file with updateDruskControl. A number outside its list returns that
 * list's error before the record or the file is touched.
 */
#include "internal/storage/drusk_control.hpp"

#include <optional>
#include <utility>

#include "internal/files/read_file.hpp"
#include "internal/files/replace_file.hpp"
#include "internal/storage/drusk_control_format.hpp"
#include "internal/storage/temporary_marker.hpp"
#include "internal/util/space.hpp"
#include "internal/yaml/reader.hpp"

namespace storage {

namespace {

constexpr mode_t kNewFileMode = 0666;

// Whatever the store loads, the YAML reader takes.
static_assert(kMaxControlFileBytes <= yaml::kMaxInputBytes);

// The index of entry `number`, counted from 1, in a list of `size` entries; none outside it.
std::optional<std::size_t> indexOf(std::int64_t number, std::size_t size) {
  // The cast comes only after negatives are ruled out, so the unsigned comparison cannot wrap:
  // with size 3, numbers 1 to 3 give indexes 0 to 2, while 0, -5 and 4 give none.
  if (number < 1 || static_cast<std::uint64_t>(number) > size) return std::nullopt;
  return static_cast<std::size_t>(number - 1);
}

}  // namespace

DruskControlStorage::DruskControlStorage(std::string path, entity::DruskControl druskControl)
    : path(std::move(path)), druskControl(std::move(druskControl)) {}

std::expected<DruskControlStorage, util::Error> NewDruskControlStorage(const std::string& path) {
  const auto content = files::ReadFile(path, kMaxControlFileBytes);
  if (!content) return std::unexpected(content.error());
  // A decoding error is passed on unchanged and no store is made, so a malformed control file
  // stops the program before any command runs.
  auto record = DecodeDruskControl(*content);
  if (!record) return std::unexpected(record.error());
  return DruskControlStorage(path, std::move(*record));
}

std::expected<std::string, util::Error> DruskControlStorage::GetPinout(std::int64_t pinout) {
  const auto index = indexOf(pinout, druskControl.Pinout.size());
  if (!index) return std::unexpected(PinoutUnreachable);
  return std::string(druskControl.Pinout[*index]);
}

std::expected<std::string, util::Error> DruskControlStorage::GetCustomPort(std::int64_t port) {
  const auto index = indexOf(port, druskControl.CustomPinout.size());
  if (!index) return std::unexpected(PortUnreachable);
  return std::string(druskControl.CustomPinout[*index]);
}

std::expected<std::string, util::Error> DruskControlStorage::GetCustomPorts() {
  const auto& ports = druskControl.CustomPinout;
  std::string joined;
  for (std::size_t i = 0; i < ports.size(); ++i) {
    if (ports[i].empty()) continue;
    joined += ports[i];
    // Positions count the skipped entries, so an empty last entry leaves a blank to trim.
    if (i + 1 != ports.size()) joined += ' ';
  }
  // For custom ports "a", empty, "b", empty, the loop builds "a b " and the trim leaves "a b";
  // with no non-empty entry the result is an empty string.
  return std::string(util::TrimUnicodeSpace(joined));
}

std::expected<bool, util::Error> DruskControlStorage::GetI2CFastMode(std::int64_t i2cOrder) {
  const auto index = indexOf(i2cOrder, druskControl.I2CFastMode.size());
  if (!index) return std::unexpected(I2CBusUnreachable);
  return static_cast<bool>(druskControl.I2CFastMode[*index]);
}

std::expected<void, util::Error> DruskControlStorage::SetCustomPort(std::int64_t port,
                                                                    const std::string& _interface) {
  const auto index = indexOf(port, druskControl.CustomPinout.size());
  if (!index) return std::unexpected(PortUnreachable);
  druskControl.CustomPinout.Set(*index, _interface);
  return updateDruskControl();
}

std::expected<void, util::Error> DruskControlStorage::SetI2CFastMode(std::int64_t i2cOrder,
                                                                     bool fastMode) {
  const auto index = indexOf(i2cOrder, druskControl.I2CFastMode.size());
  if (!index) return std::unexpected(I2CBusUnreachable);
  druskControl.I2CFastMode[*index] = fastMode;
  return updateDruskControl();
}

std::expected<void, util::Error> DruskControlStorage::updateDruskControl() {
  // Only the three lists are encoded, the same three the decoder reads, so no other key or comment
  // of the loaded file is written back.
  return files::ReplaceFile(path, EncodeDruskControl(druskControl), kNewFileMode, kTemporaryMarker);
}

}  // namespace storage
