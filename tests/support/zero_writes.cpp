/*
 * Installs seccomp filters on the calling process, which keep working in the programs it runs.
 * Every filter starts with the same architecture check, so that calls of another architecture are
 * allowed untouched, and then compares the call number loaded into the accumulator.
 * MakeSystemCallFail turns one call number into a fixed errno. MakeWritesTakeNothing first picks
 * out the write calls by number, then tests their descriptor and answers 0 when it is at or above
 * `lowest`.
 */
#include "tests/support/zero_writes.hpp"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cstddef>
#include <iterator>
#include <vector>

namespace testing_support {

namespace {

#if defined(__x86_64__)
constexpr unsigned kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArchitecture = AUDIT_ARCH_AARCH64;
#else
// With no known architecture, both public functions give false before any filter is built.
constexpr unsigned kArchitecture = 0;
#endif

// The write calls that MakeWritesTakeNothing catches; its jump offsets are computed from the size
// of this list.
constexpr unsigned kWrites[] = {SYS_write, SYS_pwrite64, SYS_writev, SYS_pwritev, SYS_pwritev2};

// Turns the macro's brace list into a sock_filter value, so that it can be pushed or listed in an
// initializer.
sock_filter statement(unsigned short code, unsigned value) {
  return BPF_STMT(code, value);
}

sock_filter jump(unsigned short code, unsigned value, unsigned char ifTrue, unsigned char ifFalse) {
  return BPF_JUMP(code, value, ifTrue, ifFalse);
}

constexpr unsigned kAllow = SECCOMP_RET_ALLOW;

// The start of every filter: calls of another architecture are allowed, and the call's number is
// loaded.
std::vector<sock_filter> filterStart() {
  return {
      statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      jump(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0),
      statement(BPF_RET | BPF_K, kAllow),
      statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
  };
}

bool install(const std::vector<sock_filter>& program) {
  // The length field is an unsigned short, which these short programs fit.
  const sock_fprog filter{static_cast<unsigned short>(program.size()),
                          const_cast<sock_filter*>(program.data())};
  // The kernel refuses a filter from an unprivileged process unless no_new_privs is set first.
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

}  // namespace

bool MakeSystemCallFail(unsigned number, int error) {
  if (kArchitecture == 0) return false;
  std::vector<sock_filter> program = filterStart();
  // On a match the next instruction returns the error; otherwise the jump skips one instruction,
  // to the allow.
  program.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, number, 0, 1));
  program.push_back(statement(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<unsigned>(error)));
  program.push_back(statement(BPF_RET | BPF_K, kAllow));
  return install(program);
}

bool MakeWritesTakeNothing(unsigned lowest) {
  if (kArchitecture == 0) return false;
  constexpr unsigned kTakeNothing = SECCOMP_RET_ERRNO | 0;  // the call returns 0
  const auto count = static_cast<unsigned char>(std::size(kWrites));
  std::vector<sock_filter> program = filterStart();
  // Each write call jumps to the check of its descriptor, the rest are allowed.
  for (unsigned char i = 0; i < count; ++i) {
    // Jump i skips the count - i - 1 later jumps and the allow, landing on the descriptor load.
    // For example, with 5 calls, jump 0 skips 5 instructions and jump 4 skips only the allow.
    program.push_back(jump(BPF_JMP | BPF_JEQ | BPF_K, kWrites[i], count - i, 0));
  }
  program.push_back(statement(BPF_RET | BPF_K, kAllow));
  // The descriptor: its low half, the high half being 0 for every valid one.
  program.push_back(statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])));
  // With lowest 3, descriptor 3 goes on to the zero answer, while 1 skips one instruction and is
  // allowed.
  program.push_back(jump(BPF_JMP | BPF_JGE | BPF_K, lowest, 0, 1));
  program.push_back(statement(BPF_RET | BPF_K, kTakeNothing));
  program.push_back(statement(BPF_RET | BPF_K, kAllow));
  return install(program);
}

}  // namespace testing_support
