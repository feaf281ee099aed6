#include "tests/support/fatal.hpp"

namespace testing_support {

std::string FatalMessage(const std::string& err) {
  constexpr std::string_view kShape = "dddd/dd/dd dd:dd:dd ";
  if (err.size() <= kShape.size() || err.back() != '\n') return "<not a fatal line: " + err + ">";
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = err[i] >= '0' && err[i] <= '9';
    if (kShape[i] == 'd' ? !digit : err[i] != kShape[i]) return "<no timestamp: " + err + ">";
  }
  const std::string message = err.substr(kShape.size(), err.size() - kShape.size() - 1);
  if (message.find('\n') != std::string::npos) return "<more than one line: " + err + ">";
  return message;
}

}  // namespace testing_support
