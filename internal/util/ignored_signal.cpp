/*
 * Ignores signal `number` while the object lives; the destructor restores the action saved by the
 * constructor.
 */
#include "internal/util/ignored_signal.hpp"

namespace util {

IgnoredSignal::IgnoredSignal(int number) : number_(number) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(number_, &ignore, &previous_);
}

IgnoredSignal::~IgnoredSignal() {
  sigaction(number_, &previous_, nullptr);
}

}  // namespace util
