#pragma once

#include <string>
#include <vector>

namespace testing_support {

// What became of a run that was to be killed at one of its system calls.
enum class KillOutcome {
  killed,    // killed as it entered that call
  ended,     // it ended before making that many calls
  untraced,  // the system lets no process be traced here
};

// Runs `executable` with `args` (the program name excluded), its output thrown away, and kills it
// with SIGKILL as it enters its `call`-th system call after the program starts (counting from 1),
// as a power cut or the OOM killer could at any point.
KillOutcome KillAtSystemCall(const std::string& executable, const std::vector<std::string>& args,
                             int call);

}  // namespace testing_support
