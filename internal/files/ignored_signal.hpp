#pragma once

#include <signal.h>

namespace files {

// Ignores the signal `number` for as long as it exists, then puts back the disposition it
// replaced: a signal that would otherwise end the process (SIGPIPE for a reader gone, SIGXFSZ for
// a file size limit) then shows as the failing call's errno.
class IgnoredSignal {
 public:
  explicit IgnoredSignal(int number);
  IgnoredSignal(const IgnoredSignal&) = delete;
  IgnoredSignal& operator=(const IgnoredSignal&) = delete;
  ~IgnoredSignal();

 private:
  int number;
  struct sigaction previous {};
};

}  // namespace files
