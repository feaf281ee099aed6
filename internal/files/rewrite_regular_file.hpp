#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "internal/files/write_in_place.hpp"
#include "internal/util/error.hpp"

namespace files {

// What a regular file held before it is written in place.
struct OldContent {
  std::size_t size = 0;
  std::optional<std::string> bytes{};  // none where they could not be read
  int reader = -1;                     // the file open for reading, where `bytes` were read
};

// Up to `size` bytes of the file open as `fd`, from its start; nothing when a read fails.
std::optional<std::string> ReadFromStart(int fd, std::size_t size);

// Writes `content` over the regular file open for writing as `fd`, which holds `old`: first what
// can be known to fail is ruled out (a file size limit below the new size, too little room on a
// copy-on-write file system) and the room reserved, then the changed bytes are written over the
// old ones, the file cut to the new length and synced. On a failure after the first byte changed
// the old content is put back where `old` has its bytes, and the error ends by saying what the
// file holds when that is not its old content: its new content, or a mix of both. `fault` makes
// a step fail or stop, for tests; `path` names the file in messages.
std::expected<void, util::Error> RewriteRegularFile(int fd, const OldContent& old,
                                                    std::string_view content,
                                                    const std::string& path, InPlaceFault fault);

}  // namespace files
