/*
 * Lists the board's choices as the control-file store holds them. Pinouts, CustomPorts and
 * I2CBuses each ask for entries numbered 1, 2, 3 and on until the store gives no value, and
 * CustomPinout reads one entry and gives empty text when the store has none.
 */
#include "internal/model/board_choices.hpp"

namespace model {

namespace {

// Every entry of a list that the store numbers from 1, read until the store reports the end.
template <typename Get>
auto allEntries(Get get) {
  std::vector<typename decltype(get(1))::value_type> entries;
  for (std::int64_t number = 1;; ++number) {
    auto entry = get(number);
    // The first number without an entry ends the list and its error is dropped, so a list with
    // nothing at number 1 comes back empty.
    if (!entry) return entries;
    entries.push_back(std::move(*entry));
  }
}

}  // namespace

BoardChoices::BoardChoices(DruskControlStorage& druskControlStorage)
    : druskControlStorage(druskControlStorage) {}

std::vector<std::string> BoardChoices::Pinouts() {
  return allEntries([this](std::int64_t n) { return druskControlStorage.GetPinout(n); });
}

std::vector<std::string> BoardChoices::CustomPorts() {
  return allEntries([this](std::int64_t n) { return druskControlStorage.GetCustomPort(n); });
}

std::string BoardChoices::CustomPinout() {
  return druskControlStorage.GetCustomPorts().value_or("");
}

std::vector<bool> BoardChoices::I2CBuses() {
  return allEntries([this](std::int64_t n) { return druskControlStorage.GetI2CFastMode(n); });
}

}  // namespace model
