#include "internal/startup/startup.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "internal/model/board_choices.hpp"
#include "internal/model/drusk_control.hpp"
#include "internal/storage/drusk.hpp"
#include "internal/storage/drusk_control.hpp"
#include "internal/storage/drusk_env.hpp"
#include "internal/user/cli/cli.hpp"
#include "internal/util/fatal.hpp"
#include "internal/util/run_lock.hpp"
#include "internal/util/standard_streams.hpp"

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
util::RunLock lockRun(const config::Config& cfg, std::span<const std::string> words,
                      std::chrono::seconds lockWait) {
  if (!cli::MayWrite(words))
    return util::TakeReadLock(cfg.RunLockPath, std::min(lockWait, kReadWait));
  auto lock = util::TakeRunLock(cfg.RunLockPath, {kAnnounceAfter, lockWait}, kWaiting);
  if (!lock) {
    const bool timedOut = lock.error().kind == util::RunLockError::Kind::timedOut;
    util::Fatal(std::string(timedOut ? kWaitFailed : kLockFailed) + lock.error().error.text);
  }
  return std::move(*lock);
}

}  // namespace

int Run(const config::Config& cfg, std::span<char* const> args, std::chrono::seconds lockWait) {
  util::FailOnAllocationFailure(kOutOfMemory);
  util::GuardStandardStreams();
  const std::vector<std::string> words(args.begin(), args.end());
  // Registering builds no file and prints nothing; it comes first so that the words can tell
  // whether this run may write before anything is loaded.
  cli::RegisterCommands();
  const auto lock = lockRun(cfg, words, lockWait);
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

  cli::Start(words);
  return 0;
}

}  // namespace startup
