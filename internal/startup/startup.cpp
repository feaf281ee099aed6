#include "internal/startup/startup.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "internal/files/fatal.hpp"
#include "internal/files/run_lock.hpp"
#include "internal/files/standard_streams.hpp"
#include "internal/model/board_choices.hpp"
#include "internal/model/drusk_control.hpp"
#include "internal/storage/drusk.hpp"
#include "internal/storage/drusk_control.hpp"
#include "internal/storage/drusk_env.hpp"
#include "internal/user/cli/cli.hpp"

namespace startup {

namespace {

constexpr std::string_view kOutOfMemory = "Ошибка при выделении памяти: cannot allocate memory";
constexpr std::string_view kWaiting = "Ожидание завершения другого запуска drusk-control...";
constexpr std::string_view kWaitFailed = "Ошибка при ожидании другого запуска drusk-control: ";
constexpr std::string_view kLockFailed = "Ошибка при блокировке других запусков drusk-control: ";
constexpr std::chrono::milliseconds kAnnounceAfter{1000};

// A set loads whole files and writes them back whole, so two at the same time would lose each
// other's changes: each waits for the one before it to end, holding the lock from before it
// loads until it ends. Where no lock can be had (/run missing, a file system without locks) the
// run goes on as it would without one; a lock that cannot serve ends it.
// Every other run loads the files too. A file that cannot be replaced is written in place, where
// a reader could meet it half-written, so readers share the lock and wait for a set that holds
// it; but only briefly, and never at the cost of failing.
files::RunLock lockRun(const config::Config& cfg, std::span<const std::string> words,
                       std::chrono::seconds lockWait) {
  if (!cli::MayWrite(words))
    return files::TakeReadLock(cfg.RunLockPath, std::min(lockWait, kReadWait));
  auto lock = files::TakeRunLock(cfg.RunLockPath, {kAnnounceAfter, lockWait}, kWaiting);
  if (!lock) {
    const bool timedOut = lock.error().kind == files::RunLockError::Kind::timedOut;
    files::Fatal(std::string(timedOut ? kWaitFailed : kLockFailed) + lock.error().error.text);
  }
  return std::move(*lock);
}

}  // namespace

int Run(const config::Config& cfg, std::span<char* const> args, std::chrono::seconds lockWait) {
  files::FailOnAllocationFailure(kOutOfMemory);
  files::GuardStandardStreams();
  const std::vector<std::string> words(args.begin(), args.end());
  // Registering builds no file and prints nothing; it comes first so that the words can tell
  // whether this run may write before anything is loaded.
  cli::RegisterCommands();
  const auto lock = lockRun(cfg, words, lockWait);
  auto druskControlStorage = storage::NewDruskControlStorage(cfg.DruskControlPath);
  if (!druskControlStorage) {
    files::Fatal("Ошибка при создании хранилища druskControlStorage: " +
                 druskControlStorage.error().text);
  }
  auto druskEnvStorage = storage::NewDruskEnvStorage(cfg.DruskEnvPath);
  if (!druskEnvStorage) {
    files::Fatal("Ошибка при создании хранилища druskEnvStorage: " + druskEnvStorage.error().text);
  }
  auto druskStorage = storage::NewDruskStorage(cfg);
  auto druskControlModel =
      model::NewDruskControlModel(*druskControlStorage, *druskEnvStorage, druskStorage);
  cli::Model = &druskControlModel;
  model::BoardChoices boardChoices(*druskControlStorage);
  cli::Choices = &boardChoices;

  return cli::Start(words);
}

}  // namespace startup
