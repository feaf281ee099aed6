/*
 * Gives the command-line fuzzer a model whose getters return fixed values and whose setters store
 * nothing, plus fixed board choices. Every model method hands answer an operation number of its
 * own, getters 0 to 9, together with the value to return, and returns what answer gives back.
 */
#include "fuzz/stub_model.hpp"

namespace fuzzing {

using util::Error;

std::expected<std::string, Error> StubModel::GetBoardVersion() {
  return answer<std::string>(0, "2");
}
std::expected<std::string, Error> StubModel::GetBootMessage() {
  return answer<std::string>(1, "false");
}
std::expected<std::string, Error> StubModel::GetConsole() {
  return answer<std::string>(2, "serial");
}
std::expected<std::string, Error> StubModel::GetCustomPort(std::int64_t) {
  return answer<std::string>(3, "uart3");
}
std::expected<std::string, Error> StubModel::GetFreq() {
  return answer<std::string>(4, "1368GHz");
}
std::expected<bool, Error> StubModel::GetI2CFastMode(std::int64_t) {
  return answer(5, true);
}
std::expected<bool, Error> StubModel::GetJumper() {
  return answer(6, false);
}
std::expected<std::uint8_t, Error> StubModel::GetKernelLogLevel() {
  return answer<std::uint8_t>(7, 4);
}
std::expected<std::string, Error> StubModel::GetPinout() {
  return answer<std::string>(8, "1");
}
std::expected<std::string, Error> StubModel::GetThrottlingProfile() {
  return answer<std::string>(9, "profile-ver1");
}
// Setters take the numbers 10 to 19, after the getters, and ignore their arguments.
std::expected<void, Error> StubModel::SetBoardVersion(const std::string&) {
  return done(10);
}
std::expected<void, Error> StubModel::SetBootMessage(const std::string&) {
  return done(11);
}
std::expected<void, Error> StubModel::SetConsole(const std::string&) {
  return done(12);
}
std::expected<void, Error> StubModel::SetCustomPort(std::int64_t, const std::string&) {
  return done(13);
}
std::expected<void, Error> StubModel::SetFreq(const std::string&) {
  return done(14);
}
std::expected<void, Error> StubModel::SetI2CFastMode(std::int64_t, bool) {
  return done(15);
}
std::expected<void, Error> StubModel::SetJumper(bool) {
  return done(16);
}
std::expected<void, Error> StubModel::SetKernelLogLevel(std::uint8_t) {
  return done(17);
}
std::expected<void, Error> StubModel::SetPinout(const std::string&) {
  return done(18);
}
std::expected<void, Error> StubModel::SetThrottlingProfile(const std::string&) {
  return done(19);
}

// Setters have no value to return, so this asks answer with a placeholder true, drops the bool and
// passes on only an error for that operation number.
std::expected<void, Error> StubModel::done(unsigned operation) const {
  if (const auto result = answer(operation, true); !result) return std::unexpected(result.error());
  return {};
}

std::vector<std::string> StubChoices::Pinouts() {
  return {"uart1 i2c1", "spi1"};
}
// Three custom ports, the second of them empty.
std::vector<std::string> StubChoices::CustomPorts() {
  return {"uart3", "", "i2c2"};
}
std::string StubChoices::CustomPinout() {
  return "uart3 i2c2";
}
// One flag per I2C bus, three buses in all.
std::vector<bool> StubChoices::I2CBuses() {
  return {true, false, true};
}

}  // namespace fuzzing
