#include "internal/files/ignored_signal.hpp"

namespace files {

IgnoredSignal::IgnoredSignal(int number) : number_(number) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(number_, &ignore, &previous_);
}

IgnoredSignal::~IgnoredSignal() {
  sigaction(number_, &previous_, nullptr);
}

}  // namespace files
