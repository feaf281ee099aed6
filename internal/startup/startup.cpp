#include "internal/startup/startup.hpp"

#include <string>
#include <vector>

#include "internal/model/drusk_control.hpp"
#include "internal/storage/drusk.hpp"
#include "internal/storage/drusk_control.hpp"
#include "internal/storage/drusk_env.hpp"
#include "internal/user/cli/cli.hpp"
#include "internal/util/fatal.hpp"

namespace startup {

int Run(const config::Config& cfg, std::span<char* const> args) {
  auto druskControlStorage = storage::NewDruskControlStorage(cfg.DruskControlPath);
  if (!druskControlStorage) {
    util::Fatal("Ошибка при создании хранилища druskControlStorage: " +
                druskControlStorage.error().text);
  }
  auto druskEnvStorage = storage::NewDruskEnvStorage(cfg.DruskEnvPath);
  if (!druskEnvStorage) {
    util::Fatal("Ошибка при создании хранилища druskEnvStorage: " + druskEnvStorage.error().text);
  }
  auto druskStorage = storage::NewDruskStorage(cfg);
  auto druskControlModel =
      model::NewDruskControlModel(*druskControlStorage, *druskEnvStorage, druskStorage);
  cli::Model = &druskControlModel;

  cli::RegisterCommands();
  cli::Start(std::vector<std::string>(args.begin(), args.end()));
  return 0;
}

}  // namespace startup
