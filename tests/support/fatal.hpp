#pragma once

#include <string>

namespace testing_support {

// The message of a fatal line "YYYY/MM/DD hh:mm:ss message\n", or a text saying why `err` is not
// exactly one such line.
std::string FatalMessage(const std::string& err);

}  // namespace testing_support
