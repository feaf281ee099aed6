#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string_view>

namespace files {

// Writes all of `content` to `fd`, resuming after interruptions; gives 0 or write's errno, and
// EIO when the system takes no byte and reports no error (trying again would only loop). Adds
// the bytes written to `written` where given, a failure part-way included.
int WriteAll(int fd, std::string_view content, std::size_t* written = nullptr);

// Writes all of `content` to `fd` at `offset`, as WriteAll does.
int WriteAllAt(int fd, std::string_view content, off_t offset, std::size_t* written = nullptr);

}  // namespace files
