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

// The lock that keeps runs which change files from overlapping, or nothing where no lock can be
// had; held until this object goes away or the process ends.
class RunLock {
 public:
  RunLock(RunLock&& other) noexcept = default;
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;
  RunLock& operator=(RunLock&&) = delete;
  ~RunLock();

  bool Held() const { return fd_.Valid(); }

 private:
  friend std::expected<RunLock, Error> TakeRunLock(const std::string&, const RunLockWait&,
                                                   std::string_view);
  explicit RunLock(UniqueFd fd);

  UniqueFd fd_;
};

// Takes the lock on the file at `path`, which is created with mode 0600 when missing and must be
// a regular file of the effective user that no one else may open. While another run holds it,
// waits; writes `announcement` and a line break to standard error once the wait passes
// `wait.announceAfter`, and fails after `wait.giveUpAfter`. Where no lock can be had (the file's
// directory missing, the file not fit, a file system without locks) gives a lock that holds
// nothing, so that the run goes on as it would without one.
std::expected<RunLock, Error> TakeRunLock(const std::string& path, const RunLockWait& wait,
                                          std::string_view announcement);

// Whether this process holds the run lock, so that no other run can be changing files now.
bool HoldsRunLock();

}  // namespace util
