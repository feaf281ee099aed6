#pragma once

#include <string>
#include <string_view>

#include "internal/util/error.hpp"

namespace util {

// "<operation> <path>: <reason>", the reason being the system's text for `errnoValue`.
Error SystemError(std::string_view operation, std::string_view path, int errnoValue);

}  // namespace util
