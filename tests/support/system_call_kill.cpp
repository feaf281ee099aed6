#include "tests/support/system_call_kill.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

namespace {

constexpr int kSystemCallStop = SIGTRAP | 0x80;  // with PTRACE_O_TRACESYSGOOD

[[noreturn]] void runTraced(const std::string& executable, const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(executable.c_str())};
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0 || dup2(null, 1) != 1 || dup2(null, 2) != 2) _exit(126);
  if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(125);
  execv(executable.c_str(), argv.data());  // stops with SIGTRAP once the program is loaded
  _exit(127);
}

// Follows the stopped child `child` from one system call's entry or exit to the next until it
// enters call number `call`, then kills it.
KillOutcome killAt(pid_t child, int call) {
  int entered = 0;
  bool inCall = false;
  int signal = 0;
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, child, nullptr, signal) != 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
      return KillOutcome::ended;
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || WIFEXITED(status) || WIFSIGNALED(status)) {
      return KillOutcome::ended;
    }
    signal = 0;
    if (WSTOPSIG(status) != kSystemCallStop) {
      signal = WSTOPSIG(status);  // the child's own signal goes on to it
      continue;
    }
    inCall = !inCall;
    if (inCall && ++entered == call) break;
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return KillOutcome::killed;
}

}  // namespace

KillOutcome KillAtSystemCall(const std::string& executable, const std::vector<std::string>& args,
                             int call) {
  const pid_t child = fork();
  if (child < 0) return KillOutcome::untraced;
  if (child == 0) runTraced(executable, args);
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status) || WSTOPSIG(status) != SIGTRAP ||
      ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return KillOutcome::untraced;
  }
  return killAt(child, call);
}

}  // namespace testing_support
