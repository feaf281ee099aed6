#pragma once

#include <string>
#include <vector>

namespace testing_support {

// What befalls one system call of a traced run.
struct SystemCallFault {
  int call;       // which one, counting from 1 after the program starts
  int error = 0;  // the errno it then fails with, without being made; 0 kills the run there
};

// What became of a run with a fault at one of its system calls.
struct FaultOutcome {
  enum class Kind {
    reached,   // the run got to that call
    ended,     // it ended before making that many calls
    untraced,  // the system lets no process be traced here
  };
  Kind kind = Kind::untraced;
  int status = -1;  // its exit status, -1 when killed
};

// Runs `executable` with `args` (the program name excluded), its output thrown away, and makes
// its `fault.call`-th system call fail with `fault.error`, or kills it with SIGKILL as it enters
// that call, as a power cut or the OOM killer could at any point.
FaultOutcome RunWithFault(const std::string& executable, const std::vector<std::string>& args,
                          SystemCallFault fault);

}  // namespace testing_support
