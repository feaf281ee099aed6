#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include "internal/files/unique_fd.hpp"
#include "internal/util/error.hpp"

namespace files {

// How long a run waits for another to release the lock, and when it says that it waits.
struct RunLockWait {
  std::chrono::milliseconds announceAfter;
  std::chrono::seconds giveUpAfter;
};

// Why the lock could not be had: the wait lasted too long, or the lock file cannot serve.
struct RunLockError {
  enum class Kind { timedOut, unusable };
  Kind kind;
  util::Error error;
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

  bool Held() const { return fd.Valid(); }

 private:
  friend std::expected<RunLock, RunLockError> TakeRunLock(const std::string&, const RunLockWait&,
                                                          std::string_view);
  friend RunLock TakeReadLock(const std::string&, std::chrono::seconds);
  explicit RunLock(UniqueFd fd) : fd(std::move(fd)) {}

  UniqueFd fd;
};

// Takes the lock on the file at `path` for a run that changes files, alone (see OpenLockFile for
// what may serve). While another run holds it, waits, whatever the signal mask and handlers the
// process inherited; writes `announcement` and a line break to standard error once the wait
// passes `wait.announceAfter` (skipped when standard error cannot take it), and fails after
// `wait.giveUpAfter`. Gives a lock that holds nothing only where none can be had: the lock
// directory's parent is missing (a system being built, without /run) or its file system has no
// locks; fails when the lock cannot serve.
std::expected<RunLock, RunLockError> TakeRunLock(const std::string& path, const RunLockWait& wait,
                                                 std::string_view announcement);

// Takes the same lock for a run that only reads, shared with other such runs: it waits, silently
// and for at most `wait`, while a run that changes files holds it, so that it reads the files as
// that run leaves them. Never fails: where the lock is missing, cannot serve, or is still held
// after `wait`, it gives a lock that holds nothing and the run reads as it would without one.
RunLock TakeReadLock(const std::string& path, std::chrono::seconds wait);

}  // namespace files
