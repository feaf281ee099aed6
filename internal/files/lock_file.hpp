#pragma once

#include <expected>
#include <optional>
#include <string>

#include "internal/files/unique_fd.hpp"
#include "internal/util/error.hpp"

namespace files {

// The lock file at `path` open for a flock, for a run that changes files. It lives in a directory
// of its own that only the effective user may enter (mode 0700), so no one else can open the file
// whatever the file's own mode; the directory is created when missing and made private when it is
// not, and the file is created with mode 0600. Neither is ever replaced or removed, so every run
// locks the same file.
// Gives nothing when the directory's parent does not exist (a system being built, without /run),
// and an error when the lock cannot serve: the directory or the file is a symbolic link, not a
// directory or not a regular file, another user's, or cannot be created.
std::expected<std::optional<UniqueFd>, util::Error> OpenLockFile(const std::string& path);

// The same lock file for a run that only reads: never created or changed, and nothing (rather than
// an error) where it is missing or cannot serve, or where this process may not open it.
std::optional<UniqueFd> OpenLockFileToRead(const std::string& path);

// Whether `path` still names the file open as `fd`, and not one put in its place meanwhile.
bool NamesOpenFile(const std::string& path, int fd);

}  // namespace files
