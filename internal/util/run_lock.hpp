#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include "internal/util/error.hpp"
#include "internal/util/unique_fd.hpp"

namespace util {

// How long a run waits for another to release the lock, and when it says that it waits.
struct RunLockWait {
  std::chrono::milliseconds announceAfter;
  std::chrono::seconds giveUpAfter;
};

// Why the lock could not be had: the wait lasted too long, or the lock file cannot serve.
struct RunLockError {
  enum class Kind { timedOut, unusable };
  Kind kind;
  Error error;
};

// The lock that keeps runs which change files from overlapping, or nothing where no lock can be
// had; held until this object goes away or the process ends.
class RunLock {
 public:
  RunLock(RunLock&& other) noexcept = default;
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;
  RunLock& operator=(RunLock&&) = delete;
  ~RunLock() = default;

  bool Held() const { return fd_.Valid(); }

 private:
  friend std::expected<RunLock, RunLockError> TakeRunLock(const std::string&, const RunLockWait&,
                                                          std::string_view);
  explicit RunLock(UniqueFd fd) : fd_(std::move(fd)) {}

  UniqueFd fd_;
};

// Takes the lock on the file at `path` (see OpenLockFile for what may serve). While another run
// holds it, waits, whatever the signal mask and handlers the process inherited; writes
// `announcement` and a line break to standard error once the wait passes `wait.announceAfter`
// (skipped when standard error cannot take it), and fails after `wait.giveUpAfter`. Gives a lock
// that holds nothing only where none can be had: `path`'s directory is missing (a system being
// built, without /run) or its file system has no locks; fails when the lock file cannot serve.
std::expected<RunLock, RunLockError> TakeRunLock(const std::string& path, const RunLockWait& wait,
                                                 std::string_view announcement);

}  // namespace util
