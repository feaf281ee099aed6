#include "internal/util/run_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <utility>

#include "internal/util/unique_fd.hpp"

namespace util {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a waiting run looks at the clock.
constexpr milliseconds kTick{100};

// The RunLock objects of this process that hold the lock.
int holders = 0;

void ignoreAlarm(int) {}

// Interrupts a blocking call every `period` with SIGALRM for as long as it exists, so that a
// wait can be timed without giving up the kernel's queue of waiters.
class AlarmTicks {
 public:
  explicit AlarmTicks(milliseconds period) {
    struct sigaction action {};
    action.sa_handler = ignoreAlarm;  // no SA_RESTART: the blocked call returns EINTR
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, &previous_);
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
    sigaction(SIGALRM, &previous_, nullptr);
  }

 private:
  struct sigaction previous_ {};
};

// The lock file open for locking, or nothing where it cannot serve: anyone who may open it may
// lock it, and so stall every run.
UniqueFd openLockFile(const std::string& path) {
  UniqueFd fd(open(path.c_str(),
                   O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
  struct stat status {};
  if (!fd.Valid() || fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      status.st_uid != geteuid()) {
    return UniqueFd();
  }
  if ((status.st_mode & 077) != 0 && fchmod(fd.Get(), 0600) != 0) return UniqueFd();
  return fd;
}

void announce(std::string_view announcement) {
  std::string line(announcement);
  line += '\n';
  // Only a courtesy: a wait that cannot be announced goes on all the same.
  (void)!write(STDERR_FILENO, line.data(), line.size());
}

// Waits in flock for the lock; gives 0, flock's errno, or ETIMEDOUT once the wait is over.
int waitForLock(int fd, const RunLockWait& wait, std::string_view announcement) {
  const auto start = Clock::now();
  bool announced = false;
  const AlarmTicks ticks(kTick);
  while (flock(fd, LOCK_EX) != 0) {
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

}  // namespace

RunLock::RunLock(UniqueFd fd) : fd_(std::move(fd)) {
  if (fd_.Valid()) ++holders;
}

// A moved-from lock owns no descriptor, so only the lock that holds one counts itself off.
RunLock::~RunLock() {
  if (fd_.Valid()) --holders;
}

std::expected<RunLock, Error> TakeRunLock(const std::string& path, const RunLockWait& wait,
                                          std::string_view announcement) {
  UniqueFd fd = openLockFile(path);
  if (!fd.Valid()) return RunLock(UniqueFd());
  int error = flock(fd.Get(), LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
  if (error == EWOULDBLOCK) error = waitForLock(fd.Get(), wait, announcement);
  if (error == ETIMEDOUT) {
    return Fail("flock " + path + ": held by another run for " +
                std::to_string(wait.giveUpAfter.count()) + " s");
  }
  if (error != 0) return RunLock(UniqueFd());  // a file system without locks
  return RunLock(std::move(fd));
}

bool HoldsRunLock() {
  return holders > 0;
}

}  // namespace util
