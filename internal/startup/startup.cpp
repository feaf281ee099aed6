#include "internal/startup/startup.hpp"

#include <string>
#include <vector>

#include "internal/model/board_choices.hpp"
#include "internal/model/drusk_control.hpp"
#include "internal/storage/drusk.hpp"
#include "internal/storage/drusk_control.hpp"
#include "internal/storage/drusk_env.hpp"
#include "internal/user/cli/cli.hpp"
#include "internal/util/directory_lock.hpp"
#include "internal/util/fatal.hpp"
#include "internal/util/path.hpp"

namespace startup {

int Run(const config::Config& cfg, std::span<char* const> args) {
  // A run loads whole files and writes them back whole, so runs at the same time would lose each
  // other's changes: each waits here for the one before it to end. When the lock cannot be had
  // (its directory missing or unreadable, a file system without locks) the run goes on as it
  // would without it; a missing directory then fails the load below with its usual message.
  const auto lock = util::LockDirectory(util::DirectoryOf(cfg.DruskControlPath));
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
  model::BoardChoices boardChoices(*druskControlStorage);
  cli::Choices = &boardChoices;

  cli::RegisterCommands();
  cli::Start(std::vector<std::string>(args.begin(), args.end()));
  return 0;
}

}  // namespace startup
