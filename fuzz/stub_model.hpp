#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "internal/user/cli/board_choices.hpp"
#include "internal/user/cli/model.hpp"

namespace fuzzing {

// A settings model without files: each operation succeeds with a fixed value, or fails with an
// error when its bit in the failure mask is set (operation n uses bit n mod 8).
class StubModel : public cli::DruskControlModel {
 public:
  void SetFailures(std::uint8_t mask) { failures = mask; }

  std::expected<std::string, util::Error> GetBoardVersion() override;
  std::expected<std::string, util::Error> GetBootMessage() override;
  std::expected<std::string, util::Error> GetConsole() override;
  std::expected<std::string, util::Error> GetCustomPort(std::int64_t customPort) override;
  std::expected<std::string, util::Error> GetFreq() override;
  std::expected<bool, util::Error> GetI2CFastMode(std::int64_t i2cOrder) override;
  std::expected<bool, util::Error> GetJumper() override;
  std::expected<std::uint8_t, util::Error> GetKernelLogLevel() override;
  std::expected<std::string, util::Error> GetPinout() override;
  std::expected<std::string, util::Error> GetThrottlingProfile() override;
  std::expected<void, util::Error> SetBoardVersion(const std::string& versionBoard) override;
  std::expected<void, util::Error> SetBootMessage(const std::string& bootMessage) override;
  std::expected<void, util::Error> SetConsole(const std::string& console) override;
  std::expected<void, util::Error> SetCustomPort(std::int64_t customPort,
                                                 const std::string& _interface) override;
  std::expected<void, util::Error> SetFreq(const std::string& freq) override;
  std::expected<void, util::Error> SetI2CFastMode(std::int64_t i2cOrder, bool i2cFastMode) override;
  std::expected<void, util::Error> SetJumper(bool status) override;
  std::expected<void, util::Error> SetKernelLogLevel(std::uint8_t kernelLevel) override;
  std::expected<void, util::Error> SetPinout(const std::string& pinout) override;
  std::expected<void, util::Error> SetThrottlingProfile(
      const std::string& throttlingProfile) override;

 private:
  // `value`, or the stub's error when operation `operation` is set to fail.
  template <typename T>
  std::expected<T, util::Error> answer(unsigned operation, T value) const {
    if ((failures >> (operation % 8)) & 1) return util::Fail("заглушка: операция не удалась");
    return value;
  }
  std::expected<void, util::Error> done(unsigned operation) const;

  std::uint8_t failures = 0;
};

// Board choices without files, for completing arguments: two pin-outs, three custom ports (the
// second without an interface) and three I2C buses.
class StubChoices : public cli::BoardChoices {
 public:
  std::vector<std::string> Pinouts() override;
  std::vector<std::string> CustomPorts() override;
  std::string CustomPinout() override;
  std::vector<bool> I2CBuses() override;
};

}  // namespace fuzzing
