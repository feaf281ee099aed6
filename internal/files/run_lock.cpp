#include "internal/files/run_lock.hpp"

#include <signal.h>
#include <sys/file.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "internal/files/ignored_signal.hpp"
#include "internal/files/lock_file.hpp"
#include "internal/util/system_error.hpp"

namespace files {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a waiting run looks at the clock.
constexpr milliseconds kTick{100};
// How often the lock is taken afresh when its file keeps being removed by hand.
constexpr int kAttempts = 20;

void ignoreAlarm(int) {}

// Interrupts a blocking call every `period` with SIGALRM for as long as it exists, so that a
// wait can be timed without giving up the kernel's queue of waiters. SIGALRM is unblocked and
// handled here for that time, whatever the process inherited, and put back afterwards.
class AlarmTicks {
 public:
  explicit AlarmTicks(milliseconds period) {
    struct sigaction action {};
    action.sa_handler = ignoreAlarm;  // no SA_RESTART: the blocked call returns EINTR
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, &previousAction);
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    sigprocmask(SIG_UNBLOCK, &alarm, &previousMask);
    itimerval timer{};
    timer.it_value.tv_sec = static_cast<time_t>(period.count() / 1000);
    timer.it_value.tv_usec = static_cast<suseconds_t>(period.count() % 1000 * 1000);
    timer.it_interval = timer.it_value;
    setitimer(ITIMER_REAL, &timer, nullptr);
  }
  AlarmTicks(const AlarmTicks&) = delete;
  AlarmTicks& operator=(const AlarmTicks&) = delete;
  ~AlarmTicks() {
    const itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigprocmask(SIG_SETMASK, &previousMask, nullptr);
    sigaction(SIGALRM, &previousAction, nullptr);
  }

 private:
  struct sigaction previousAction {};
  sigset_t previousMask{};
};

// Only a courtesy: a notice that standard error cannot take (a pipe without reader, say) is
// skipped, and the run goes on rather than die of SIGPIPE.
void announce(std::string_view announcement) {
  std::string line(announcement);
  line += '\n';
  const IgnoredSignal readerGone(SIGPIPE);
  // One try: a pipe that is full stays so, and the wait's ticks must be able to end the write.
  (void)!write(STDERR_FILENO, line.data(), line.size());
}

// Waits in flock for the lock of `kind` (LOCK_EX or LOCK_SH); gives 0, flock's errno, or ETIMEDOUT
// once the wait is over. An empty announcement is never made.
int waitForLock(int fd, int kind, const RunLockWait& wait, std::string_view announcement) {
  const auto start = Clock::now();
  bool announced = announcement.empty();
  const AlarmTicks ticks(kTick);
  while (flock(fd, kind) != 0) {
    if (errno != EINTR) return errno;
    const auto waited = Clock::now() - start;
    if (!announced && waited >= wait.announceAfter) {
      announce(announcement);
      announced = true;
    }
    if (waited >= wait.giveUpAfter) return ETIMEDOUT;
  }
  return 0;
}

int lock(int fd, int kind, const RunLockWait& wait, std::string_view announcement) {
  const int error = flock(fd, kind | LOCK_NB) == 0 ? 0 : errno;
  return error == EWOULDBLOCK ? waitForLock(fd, kind, wait, announcement) : error;
}

std::unexpected<RunLockError> unusable(util::Error error) {
  return std::unexpected(RunLockError{RunLockError::Kind::unusable, std::move(error)});
}

bool noLocksHere(int error) {
  return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == EINVAL;
}

}  // namespace

std::expected<RunLock, RunLockError> TakeRunLock(const std::string& path, const RunLockWait& wait,
                                                 std::string_view announcement) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    auto file = OpenLockFile(path);
    if (!file) return unusable(file.error());
    if (!*file) return RunLock(UniqueFd());
    UniqueFd& fd = **file;
    const int error = lock(fd.Get(), LOCK_EX, wait, announcement);
    if (error == ETIMEDOUT) {
      return std::unexpected(
          RunLockError{RunLockError::Kind::timedOut,
                       util::Error{"flock " + path + ": held by another run for " +
                                   std::to_string(wait.giveUpAfter.count()) + " s"}});
    }
    if (noLocksHere(error)) return RunLock(UniqueFd());
    if (error != 0) return unusable(util::SystemError("flock", path, error));
    // Nothing of ours ever removes the file, but a hand may have while this run waited.
    if (NamesOpenFile(path, fd.Get())) return RunLock(std::move(fd));
  }
  return unusable(util::Error{"flock " + path + ": removed again and again while being locked"});
}

RunLock TakeReadLock(const std::string& path, std::chrono::seconds wait) {
  auto fd = OpenLockFileToRead(path);
  if (!fd) return RunLock(UniqueFd());
  if (lock(fd->Get(), LOCK_SH, {wait, wait}, "") != 0) return RunLock(UniqueFd());
  return RunLock(std::move(*fd));
}

}  // namespace files
