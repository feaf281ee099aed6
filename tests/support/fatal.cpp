/*
 * Parses one fatal log line: a fixed "YYYY/MM/DD hh:mm:ss " prefix, a message, a final newline.
 * FatalMessage embeds the reason for a mismatch in its result for comparisons.
 */
#include "tests/support/fatal.hpp"

#include <string_view>

#include "internal/util/ascii.hpp"

namespace testing_support {

std::expected<std::string, std::string> FatalLineMessage(const std::string& err) {
  constexpr std::string_view kShape = "dddd/dd/dd dd:dd:dd ";
  // Needs at least one byte past the prefix; a 21-byte "prefix\n" passes with an empty message.
  if (err.size() <= kShape.size() || err.back() != '\n') {
    return std::unexpected("not a fatal line");
  }
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = util::IsAsciiDigit(err[i]);
    // A 'd' in the shape demands a digit; any other shape character must match itself exactly.
    if (kShape[i] == 'd' ? !digit : err[i] != kShape[i]) return std::unexpected("no timestamp");
  }
  std::string message = err.substr(kShape.size(), err.size() - kShape.size() - 1);
  if (message.find('\n') != std::string::npos) return std::unexpected("more than one line");
  return message;
}

std::string FatalMessage(const std::string& err) {
  const auto message = FatalLineMessage(err);
  return message ? *message : "<" + message.error() + ": " + err + ">";
}

}  // namespace testing_support
