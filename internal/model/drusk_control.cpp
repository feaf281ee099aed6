/*
 * Routes each setting to one of three stores and orders the writes when a setting lives in two
 * files. Getters and the single-file setters hand the call straight to one store and return its
 * result. SetPinout, SetFreq and SetThrottlingProfile go through changeOverlays: it reads the
 * overlays record from the boot environment store, lets a lambda alter it and check the matching
 * state file, and writes the record back. Only after that does the caller write the state file.
 * SetI2CFastMode instead rebuilds every I2C token itself and writes the control file before the
 * overlays line.
 */
#include "internal/model/drusk_control.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "internal/util/strconv.hpp"

namespace model {

namespace {

// The pin-out text that SetPinout takes from the stored custom ports instead of parsing it as a
// pin-out number.
constexpr std::string_view kCustomPinout = "custom";

// The frequency token for each text that SetFreq knows; other texts leave the token alone.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kFrequencyTokens = {{
    {"1.008 GHz", "1008GHz"},
    {"1.200 GHz", "1200GHz"},
    {"1.368 GHz", "1368GHz"},
    {"1.416 GHz", "1416GHz"},
}};

}  // namespace

DruskControlModel::DruskControlModel(DruskControlStorage& druskControlStorage,
                                     DruskEnvStorage& druskEnvStorage, DruskStorage& druskStorage)
    : druskControlStorage(druskControlStorage),
      druskEnvStorage(druskEnvStorage),
      druskStorage(druskStorage) {}

DruskControlModel NewDruskControlModel(DruskControlStorage& druskControlStorage,
                                       DruskEnvStorage& druskEnvStorage,
                                       DruskStorage& druskStorage) {
  return DruskControlModel(druskControlStorage, druskEnvStorage, druskStorage);
}

std::expected<std::string, Error> DruskControlModel::GetBoardVersion() {
  return druskStorage.ReadBoardVersion();
}

std::expected<std::string, Error> DruskControlModel::GetBootMessage() {
  return druskStorage.ReadBootMessage();
}

std::expected<std::string, Error> DruskControlModel::GetConsole() {
  return druskEnvStorage.GetConsole();
}

std::expected<std::string, Error> DruskControlModel::GetCustomPort(std::int64_t customPort) {
  return druskControlStorage.GetCustomPort(customPort);
}

std::expected<std::string, Error> DruskControlModel::GetFreq() {
  return druskStorage.ReadMaximumFrequency();
}

std::expected<bool, Error> DruskControlModel::GetI2CFastMode(std::int64_t i2cOrder) {
  return druskControlStorage.GetI2CFastMode(i2cOrder);
}

std::expected<bool, Error> DruskControlModel::GetJumper() {
  const auto status = druskStorage.ReadJumperStatus();
  if (!status) return std::unexpected(status.error());
  // Any other content, an empty file or "1" followed by a line end included, reads as false.
  return *status == "1";
}

std::expected<std::uint8_t, Error> DruskControlModel::GetKernelLogLevel() {
  return druskEnvStorage.GetKernelLogLevel();
}

std::expected<std::string, Error> DruskControlModel::GetPinout() {
  return druskStorage.ReadPinout();
}

std::expected<std::string, Error> DruskControlModel::GetThrottlingProfile() {
  return druskStorage.ReadThrottlingProfile();
}

std::expected<void, Error> DruskControlModel::SetBoardVersion(const std::string& versionBoard) {
  return druskStorage.WriteBoardVersion(versionBoard);
}

std::expected<void, Error> DruskControlModel::SetBootMessage(const std::string& bootMessage) {
  return druskStorage.WriteBootMessage(bootMessage);
}

std::expected<void, Error> DruskControlModel::SetConsole(const std::string& console) {
  return druskEnvStorage.SetConsole(console);
}

// The interface reaches the boot loader only through a later "set-pinout custom", whatever the
// pin-out is now; refused here, it never gets into the control file to make that one fail.
std::expected<void, Error> DruskControlModel::SetCustomPort(std::int64_t customPort,
                                                            const std::string& _interface) {
  if (auto checked = druskEnvStorage.CheckInterface(_interface); !checked) return checked;
  return druskControlStorage.SetCustomPort(customPort, _interface);
}

std::expected<void, Error> DruskControlModel::SetKernelLogLevel(std::uint8_t kernelLevel) {
  return druskEnvStorage.SetKernelLogLevel(kernelLevel);
}

std::expected<void, Error> DruskControlModel::SetJumper(bool status) {
  return druskStorage.WriteJumperStatus(status ? "1" : "0");
}

template <typename Change>
std::expected<void, Error> DruskControlModel::changeOverlays(Change change) {
  auto overlays = druskEnvStorage.GetOverlays();
  if (!overlays) return std::unexpected(overlays.error());
  // A failing `change` returns before SetOverlays, so the overlays line stays as read; each lambda
  // runs its state-file check last so that a check failure also writes nothing.
  if (auto changed = change(*overlays); !changed) return changed;
  return druskEnvStorage.SetOverlays(*overlays);
}

std::expected<void, Error> DruskControlModel::SetPinout(const std::string& pinout) {
  auto changed = changeOverlays([&](entity::Overlays& overlays) -> std::expected<void, Error> {
    std::expected<std::string, Error> interfaceOverlays;
    // Only the exact text matches; "Custom" or " custom" goes to ParseInt64 like any other text.
    if (pinout == kCustomPinout) {
      interfaceOverlays = druskControlStorage.GetCustomPorts();
    } else {
      const auto number = util::ParseInt64(pinout);
      if (!number) return std::unexpected(number.error());
      interfaceOverlays = druskControlStorage.GetPinout(*number);
    }
    if (!interfaceOverlays) return std::unexpected(interfaceOverlays.error());
    // The interfaces are replaced by what the store gave for the chosen pin-out, not merged with
    // the old ones.
    overlays.Interfaces = {std::move(*interfaceOverlays)};
    // Checked inside the change, so a pin-out state file that fails the check stops the overlays
    // line from being written.
    return druskStorage.CheckPinout();
  });
  if (!changed) return changed;
  // Stores `pinout` as typed, "3" or "custom", not the interfaces, and this is what GetPinout
  // later returns.
  return druskStorage.WritePinout(pinout);
}

std::expected<void, Error> DruskControlModel::SetFreq(const std::string& freq) {
  auto changed = changeOverlays([&](entity::Overlays& overlays) -> std::expected<void, Error> {
    for (const auto& [text, token] : kFrequencyTokens) {
      // Example: "1.200 GHz" sets the token "1200GHz", while "1.2 GHz" matches nothing, so the old
      // token stays and the state file still receives "1.2 GHz".
      if (freq == text) overlays.MaximumFrequency = token;
    }
    return druskStorage.CheckMaximumFrequency();
  });
  if (!changed) return changed;
  return druskStorage.WriteMaximumFrequency(freq);
}

std::expected<void, Error> DruskControlModel::SetThrottlingProfile(
    const std::string& throttlingProfile) {
  auto changed = changeOverlays([&](entity::Overlays& overlays) -> std::expected<void, Error> {
    // The profile text goes into the overlays record unchanged, with no mapping like the one
    // SetFreq uses.
    overlays.ThrottlingProfile = throttlingProfile;
    return druskStorage.CheckThrottlingProfile();
  });
  if (!changed) return changed;
  return druskStorage.WriteThrottlingProfile(throttlingProfile);
}

std::expected<void, Error> DruskControlModel::SetI2CFastMode(std::int64_t i2cOrder,
                                                             bool i2cFastMode) {
  auto overlays = druskEnvStorage.GetOverlays();
  if (!overlays) return std::unexpected(overlays.error());
  // All three tokens follow the control file as the set leaves it, so a line that disagreed with
  // it is mended too. The other buses are read, and the line checked, before either file changes.
  for (std::size_t bus = 1; bus <= entity::kI2CBuses; ++bus) {
    // The bus being set takes the new flag rather than the stored one, because the control file is
    // written only after the check.
    auto fastMode = static_cast<std::int64_t>(bus) == i2cOrder
                        ? std::expected<bool, Error>(i2cFastMode)
                        : druskControlStorage.GetI2CFastMode(static_cast<std::int64_t>(bus));
    if (!fastMode) return std::unexpected(fastMode.error());
    // Buses count from 1 in the control file and from 0 in the arrays: bus 2 reads
    // GetI2CFastMode(2) and fills I2CFastMode[1] with kI2CFastModeTokens[1] or empty text.
    overlays->I2CFastMode[bus - 1] = *fastMode ? entity::kI2CFastModeTokens[bus - 1] : "";
  }
  if (auto checked = druskEnvStorage.CheckOverlays(*overlays); !checked) return checked;
  // The check comes before both writes, so a failing control-file write leaves both files as they
  // were.
  if (auto set = druskControlStorage.SetI2CFastMode(i2cOrder, i2cFastMode); !set) return set;
  return druskEnvStorage.SetOverlays(*overlays);
}

}  // namespace model
