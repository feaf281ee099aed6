#pragma once

#include <sys/types.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "internal/util/error.hpp"

namespace util {

// Writes `content` over the file `name` (relative to the directory descriptor `at`, or AT_FDCWD)
// the plain way: opened for writing and truncated, never replaced, so a device, FIFO or socket
// stays what it is. With `createMode` a missing file is created with those bits less the umask,
// else it is an error. Opening does not block (a FIFO without reader or a socket fails at once);
// a regular file is synced. `path` names the file in messages.
std::expected<void, Error> WriteInPlace(int at, const std::string& name, const std::string& path,
                                        std::string_view content,
                                        std::optional<mode_t> createMode = std::nullopt);

// Writes all of `content` to `fd`, resuming after interruptions; gives 0 or write's errno.
int WriteAll(int fd, std::string_view content);

}  // namespace util
