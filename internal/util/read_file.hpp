#pragma once

#include <expected>
#include <string>

#include "internal/util/error.hpp"

namespace util {

// The whole content of the file at `path`, byte for byte.
std::expected<std::string, Error> ReadFile(const std::string& path);

}  // namespace util
