/*
 * Sets the signal to SIG_IGN on construction, keeps the disposition it replaced in `previous`, and
 * restores that on destruction.
 */
#include "internal/files/ignored_signal.hpp"

namespace files {

IgnoredSignal::IgnoredSignal(int number) : number(number) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(number, &ignore, &previous);
}

IgnoredSignal::~IgnoredSignal() {
  sigaction(number, &previous, nullptr);
}

}  // namespace files
