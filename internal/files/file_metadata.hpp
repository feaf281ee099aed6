#pragma once

#include <sys/types.h>

#include <expected>
#include <string>

#include "internal/util/error.hpp"

namespace files {

// Gives the file open as `fd` the owner `uid` and group `gid`. A refusal is accepted only where
// the file already has them (a file system without owners, such as FAT, refuses every change);
// otherwise the error names chown and `path`. A `refusal` other than 0 stands in for the
// system's answer, for tests.
std::expected<void, util::Error> SetOwner(int fd, uid_t uid, gid_t gid, const std::string& path,
                                          int refusal = 0);

// Gives the file open as `fd` the permission bits `mode`, on the same terms as SetOwner.
std::expected<void, util::Error> SetMode(int fd, mode_t mode, const std::string& path);

// Copies the extended attributes of the file open as `from` (ACLs and security labels among
// them) to the file open as `to`, and removes an access ACL that `to` inherited from its
// directory where `from` has none. A file system without extended attributes has none to copy.
// The error names the failed call and `path`.
std::expected<void, util::Error> CopyExtendedAttributes(int from, int to, const std::string& path);

}  // namespace files
