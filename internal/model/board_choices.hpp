#pragma once

#include "internal/model/stores.hpp"
#include "internal/user/cli/board_choices.hpp"

namespace model {

// The board's choices as the control-file store holds them.
class BoardChoices final : public cli::BoardChoices {
 public:
  explicit BoardChoices(DruskControlStorage& druskControlStorage);

  std::vector<std::string> Pinouts() override;
  std::vector<std::string> CustomPorts() override;
  std::string CustomPinout() override;
  std::vector<bool> I2CBuses() override;

 private:
  DruskControlStorage& druskControlStorage;
};

}  // namespace model
