#pragma once

#include <cstddef>
#include <expected>
#include <string>

#include "internal/util/error.hpp"

namespace files {

// The whole content of the file at `path`, byte for byte, at most `maxBytes` of it: a larger file
// is an error naming the path and the bound, found before reading where the file tells its size
// and while reading where it does not (a device, a pseudo-file of /proc). Never waits: a read
// that would block is an error, and so is a FIFO that holds nothing (no writer).
std::expected<std::string, util::Error> ReadFile(const std::string& path, std::size_t maxBytes);

}  // namespace files
