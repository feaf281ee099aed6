#pragma once

#include <sys/stat.h>

#include <expected>
#include <string>

#include "internal/files/unique_fd.hpp"
#include "internal/util/error.hpp"

namespace files {

// What a path names at the moment its content is about to be written, as the kernel resolves it.
struct WriteTarget {
  enum class Kind {
    missing,       // no such file in an existing directory
    danglingLink,  // a symbolic link whose target is missing
    special,       // a device, FIFO or socket
    unreadable,    // a regular file that this process may not read
    regular,       // a regular file, open for reading in `reader`
  };
  Kind kind = Kind::missing;
  UniqueFd directory{};         // the directory that holds the final file (missing, regular)
  std::string directoryPath{};  // its path, for messages
  std::string name{};           // the final file's name in that directory
  UniqueFd reader{};            // the final file, open for reading (regular)
  struct stat status {};        // the final file's status (special, unreadable, regular)
};

// Resolves `path` for a write. The kernel follows the symbolic links and applies its rules to
// them (such as fs.protected_symlinks); its refusal, like a directory, is the error. A regular
// file comes with the directory that holds it, checked to hold that very file; a file that
// another run replaced meanwhile is looked up afresh.
std::expected<WriteTarget, util::Error> OpenWriteTarget(const std::string& path);

}  // namespace files
