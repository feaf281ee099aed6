#include "tests/support/system_call_fault.hpp"

#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

namespace {

using Kind = FaultOutcome::Kind;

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

bool accessRegisters(pid_t child, int request, user_regs_struct& registers) {
  iovec vector{&registers, sizeof registers};
  return ptrace(static_cast<__ptrace_request>(request), child, NT_PRSTATUS, &vector) == 0;
}

// At the entry of a system call: makes the kernel skip it.
bool skipCall(pid_t child) {
#if defined(__x86_64__)
  user_regs_struct registers{};
  if (!accessRegisters(child, PTRACE_GETREGSET, registers)) return false;
  registers.orig_rax = static_cast<unsigned long long>(-1);
  return accessRegisters(child, PTRACE_SETREGSET, registers);
#elif defined(__aarch64__)
  int number = -1;
  iovec vector{&number, sizeof number};
  return ptrace(PTRACE_SETREGSET, child, NT_ARM_SYSTEM_CALL, &vector) == 0;
#else
  (void)child;
  return false;
#endif
}

// At the exit of a skipped system call: makes it return -`error`.
bool setResult(pid_t child, int error) {
  user_regs_struct registers{};
  if (!accessRegisters(child, PTRACE_GETREGSET, registers)) return false;
#if defined(__x86_64__)
  registers.rax = static_cast<unsigned long long>(-error);
#elif defined(__aarch64__)
  registers.regs[0] = static_cast<unsigned long long>(-error);
#endif
  return accessRegisters(child, PTRACE_SETREGSET, registers);
}

FaultOutcome killed(pid_t child, Kind kind) {
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return {kind, -1};
}

// Lets the traced child go on to its next stop; gives its status there, or nothing once it ended.
FaultOutcome resume(pid_t child, int signal, int& status) {
  if (ptrace(PTRACE_SYSCALL, child, nullptr, signal) != 0) return killed(child, Kind::ended);
  if (waitpid(child, &status, 0) != child) return killed(child, Kind::ended);
  if (WIFEXITED(status)) return {Kind::ended, WEXITSTATUS(status)};
  if (WIFSIGNALED(status)) return {Kind::ended, -1};
  return {Kind::reached, 0};
}

// Follows the stopped child from one system call's entry or exit to the next until it enters
// call number `fault.call`, then acts, and lets it run to its end.
FaultOutcome runTo(pid_t child, SystemCallFault fault) {
  int entered = 0;
  bool inCall = false;
  int signal = 0;
  int status = 0;
  for (;;) {
    if (auto outcome = resume(child, signal, status); outcome.kind != Kind::reached) return outcome;
    signal = 0;
    if (WSTOPSIG(status) != kSystemCallStop) {
      signal = WSTOPSIG(status);  // the child's own signal goes on to it
      continue;
    }
    inCall = !inCall;
    if (inCall && ++entered == fault.call) break;
  }
  if (fault.error == 0 || !skipCall(child)) return killed(child, Kind::reached);
  if (auto outcome = resume(child, 0, status); outcome.kind != Kind::reached) return outcome;
  if (!setResult(child, fault.error)) return killed(child, Kind::reached);
  if (ptrace(PTRACE_DETACH, child, nullptr, nullptr) != 0) return killed(child, Kind::reached);
  waitpid(child, &status, 0);
  return {Kind::reached, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

}  // namespace

FaultOutcome RunWithFault(const std::string& executable, const std::vector<std::string>& args,
                          SystemCallFault fault) {
  const pid_t child = fork();
  if (child < 0) return {};
  if (child == 0) runTraced(executable, args);
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status) || WSTOPSIG(status) != SIGTRAP ||
      ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) {
    killed(child, Kind::untraced);
    return {};
  }
  return runTo(child, fault);
}

}  // namespace testing_support
