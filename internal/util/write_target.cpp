#include "internal/util/write_target.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <utility>

#include "internal/util/path.hpp"
#include "internal/util/system_error.hpp"

namespace util {

namespace {

using Kind = WriteTarget::Kind;

constexpr int kMaxLinkDepth = 40;
// How often the file is looked up afresh when other runs keep replacing it meanwhile.
constexpr int kAttempts = 20;

// A target found, an error, or nothing when the file changed between two looks at it (another run
// replaced it, say) and is to be looked up afresh.
using Attempt = std::expected<std::optional<WriteTarget>, Error>;

// The path whose last component is no symbolic link, found by reading the links of the last
// component. It only locates the directory: the kernel has followed the links already, and the
// file found there is checked to be the one it opened.
std::string locate(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
    char target[PATH_MAX];
    const ssize_t length = readlink(current.c_str(), target, sizeof target);
    if (length <= 0) break;
    std::string next(target, static_cast<std::size_t>(length));
    if (next.front() != '/') next = DirectoryOf(current) + "/" + next;
    current = std::move(next);
  }
  return current;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::expected<UniqueFd, Error> openDirectory(const std::string& directory,
                                             const std::string& path) {
  UniqueFd fd(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.Valid()) return std::unexpected(SystemError("open", path, errno));
  return fd;
}

// A target of `kind` for the file `path`, at the entry `entry` (`path` or where its links lead),
// its directory open.
std::expected<WriteTarget, Error> targetAt(Kind kind, const std::string& entry,
                                           const std::string& path) {
  auto directory = openDirectory(DirectoryOf(entry), path);
  if (!directory) return std::unexpected(directory.error());
  return WriteTarget{.kind = kind,
                     .directory = std::move(*directory),
                     .directoryPath = DirectoryOf(entry),
                     .name = BaseNameOf(entry)};
}

// `path` names nothing: either a file to create in an existing directory or a dangling link.
Attempt missingTarget(const std::string& path) {
  auto found = targetAt(Kind::missing, path, path);
  if (!found) return std::unexpected(found.error());
  WriteTarget& target = *found;
  struct stat status {};
  if (fstatat(target.directory.Get(), target.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISLNK(status.st_mode)) return std::nullopt;
    target.kind = Kind::danglingLink;
  } else if (errno != ENOENT || target.name.empty()) {
    return std::unexpected(SystemError("open", path, ENOENT));
  }
  return std::move(target);
}

// `path` leads to the regular file `opened`: finds the directory entry that holds it.
Attempt regularTarget(const std::string& path, const struct stat& opened) {
  auto found = targetAt(Kind::regular, locate(path), path);
  if (!found) return std::unexpected(found.error());
  WriteTarget& target = *found;
  const int dir = target.directory.Get();
  const char* name = target.name.c_str();
  target.reader.Reset(openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (target.reader.Valid()) {
    if (fstat(target.reader.Get(), &target.status) != 0) {
      return std::unexpected(SystemError("stat", path, errno));
    }
  } else if (errno == EACCES || errno == EPERM) {
    target.kind = Kind::unreadable;
    if (fstatat(dir, name, &target.status, AT_SYMLINK_NOFOLLOW) != 0) {
      return std::unexpected(SystemError("stat", path, errno));
    }
  } else if (errno == ENOENT) {
    return std::nullopt;
  } else {
    return std::unexpected(SystemError("open", path, errno));
  }
  // The entry holds another file when it was replaced or moved meanwhile: writing beside it then
  // could hit a file that the kernel's rules kept out of reach.
  if (!sameFile(target.status, opened)) return std::nullopt;
  return std::move(target);
}

Attempt openOnce(const std::string& path) {
  // O_PATH opens nothing for reading or writing, so a device is not woken and a FIFO does not
  // block, yet every link on the way is followed by the kernel under its own rules.
  const UniqueFd file(open(path.c_str(), O_PATH | O_CLOEXEC));
  if (!file.Valid()) {
    if (errno == ENOENT) return missingTarget(path);
    return std::unexpected(SystemError("open", path, errno));
  }
  struct stat status {};
  if (fstat(file.Get(), &status) != 0) return std::unexpected(SystemError("stat", path, errno));
  if (S_ISDIR(status.st_mode)) return std::unexpected(SystemError("open", path, EISDIR));
  if (!S_ISREG(status.st_mode)) return WriteTarget{.kind = Kind::special, .status = status};
  return regularTarget(path, status);
}

}  // namespace

std::expected<WriteTarget, Error> OpenWriteTarget(const std::string& path) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    auto target = openOnce(path);
    if (!target) return std::unexpected(target.error());
    if (*target) return std::move(**target);
  }
  return Fail("open " + path + ": replaced again and again while being opened");
}

}  // namespace util
