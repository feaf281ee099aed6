#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "internal/util/error.hpp"
#include "internal/util/write_in_place.hpp"

namespace util {

// What a regular file held before it is written in place.
struct OldContent {
  std::size_t size = 0;
  std::optional<std::string> bytes{};  // none where they could not be read
};

// Writes `content` over the regular file open for writing as `fd`, which holds `old`: room
// reserved first, the changed bytes written over the old ones, the file cut to the new length and
// synced; on a failure after the reservation the old content is put back where `old` has its
// bytes. `fault` makes a step fail or stop, for tests; `path` names the file in messages.
std::expected<void, Error> RewriteRegularFile(int fd, const OldContent& old,
                                              std::string_view content, const std::string& path,
                                              InPlaceFault fault);

}  // namespace util
