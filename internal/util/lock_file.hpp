#pragma once

#include <expected>
#include <optional>
#include <string>

#include "internal/util/error.hpp"
#include "internal/util/unique_fd.hpp"

namespace util {

// The file at `path` open for an exclusive flock: a regular file of the effective user that no
// one else may open, created with mode 0600 when missing. A file that others could have opened
// is replaced by a fresh one, since an old descriptor of theirs could hold the lock for ever;
// the fresh one comes locked already (`locked`).
struct LockFile {
  UniqueFd fd;
  bool locked = false;
};

// Opens the lock file at `path`. Gives nothing when its directory does not exist (a system being
// built, without /run), and an error when the file cannot serve: a symbolic link, a directory or
// other file that is not regular, another user's file, or one that cannot be created.
std::expected<std::optional<LockFile>, Error> OpenLockFile(const std::string& path);

// Whether `path` still names the file open as `fd`, and not one that replaced it meanwhile.
bool NamesOpenFile(const std::string& path, int fd);

}  // namespace util
