#pragma once

#include <expected>
#include <string>

namespace testing_support {

// The message of a fatal line "YYYY/MM/DD hh:mm:ss message\n", or why `err` is not exactly one
// such line.
std::expected<std::string, std::string> FatalLineMessage(const std::string& err);

// The message of a fatal line, or a text in angle brackets saying why `err` is not exactly one
// such line (so that a comparison with the expected message shows both).
std::string FatalMessage(const std::string& err);

}  // namespace testing_support
