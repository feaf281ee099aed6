#pragma once

#include <string_view>

namespace util {

// Writes "YYYY/MM/DD hh:mm:ss <message>" (local time) and a line break, unless the message already
// ends with one, to standard error and ends the process with exit status 1.
[[noreturn]] void Fatal(std::string_view message);

}  // namespace util
