#include "internal/files/write_target.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <utility>

#include "internal/files/path.hpp"
#include "internal/util/system_error.hpp"

namespace files {

namespace {

using Kind = WriteTarget::Kind;

constexpr int kMaxLinkDepth = 40;
// How often the file is looked up afresh when other runs keep replacing it meanwhile.
constexpr int kAttempts = 20;

// A target found, an error, or nothing when the file changed between two looks at it (another run
// replaced it, say) and is to be looked up afresh.
using Attempt = std::expected<std::optional<WriteTarget>, util::Error>;

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens the directory `directory`, relative to `at`, to look up names in it (O_PATH: it need not
// be readable).
std::expected<UniqueFd, util::Error> openDirectory(int at, const std::string& directory,
                                                   const std::string& path) {
  UniqueFd fd(openat(at, directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!fd.Valid()) return std::unexpected(util::SystemError("open", path, errno));
  return fd;
}

// A target of `kind` whose entry is `name` in the directory open (O_PATH) as `at`, known as
// `directoryPath`: the directory is opened for reading its entries and syncing.
std::expected<WriteTarget, util::Error> targetAt(Kind kind, int at, std::string directoryPath,
                                                 std::string name, const std::string& path) {
  UniqueFd directory(openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory.Valid()) return std::unexpected(util::SystemError("open", path, errno));
  return WriteTarget{.kind = kind,
                     .directory = std::move(directory),
                     .directoryPath = std::move(directoryPath),
                     .name = std::move(name)};
}

// The entry that the links of `path` lead to, found by reading them one by one at directory
// descriptors, so that the joined path may grow beyond PATH_MAX as it may for the kernel. It only
// locates the directory: the kernel has followed the links already, and the file found there is
// checked to be the one it opened.
std::expected<WriteTarget, util::Error> locate(Kind kind, const std::string& path) {
  auto directory = openDirectory(AT_FDCWD, DirectoryOf(path), path);
  if (!directory) return std::unexpected(directory.error());
  std::string directoryPath = DirectoryOf(path);
  std::string name = BaseNameOf(path);
  for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
    char target[PATH_MAX];
    const ssize_t length = readlinkat(directory->Get(), name.c_str(), target, sizeof target);
    if (length <= 0) break;
    const std::string next(target, static_cast<std::size_t>(length));
    const bool absolute = next.front() == '/';
    auto nextDirectory =
        openDirectory(absolute ? AT_FDCWD : directory->Get(), DirectoryOf(next), path);
    if (!nextDirectory) return std::unexpected(nextDirectory.error());
    directory = std::move(nextDirectory);
    directoryPath = absolute ? DirectoryOf(next) : directoryPath + "/" + DirectoryOf(next);
    name = BaseNameOf(next);
  }
  return targetAt(kind, directory->Get(), std::move(directoryPath), std::move(name), path);
}

// `path` names nothing: either a file to create in an existing directory or a dangling link.
Attempt missingTarget(const std::string& path) {
  auto directory = openDirectory(AT_FDCWD, DirectoryOf(path), path);
  if (!directory) return std::unexpected(directory.error());
  auto found = targetAt(Kind::missing, directory->Get(), DirectoryOf(path), BaseNameOf(path), path);
  if (!found) return std::unexpected(found.error());
  WriteTarget& target = *found;
  struct stat status {};
  if (fstatat(target.directory.Get(), target.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISLNK(status.st_mode)) return std::nullopt;
    target.kind = Kind::danglingLink;
  } else if (errno != ENOENT || target.name.empty()) {
    return std::unexpected(util::SystemError("open", path, ENOENT));
  }
  return std::move(target);
}

// `path` leads to the regular file `opened`: finds the directory entry that holds it.
Attempt regularTarget(const std::string& path, const struct stat& opened) {
  auto found = locate(Kind::regular, path);
  if (!found) return std::unexpected(found.error());
  WriteTarget& target = *found;
  const int dir = target.directory.Get();
  const char* name = target.name.c_str();
  target.reader.Reset(openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (target.reader.Valid()) {
    if (fstat(target.reader.Get(), &target.status) != 0) {
      return std::unexpected(util::SystemError("stat", path, errno));
    }
  } else if (errno == EACCES || errno == EPERM) {
    target.kind = Kind::unreadable;
    if (fstatat(dir, name, &target.status, AT_SYMLINK_NOFOLLOW) != 0) {
      return std::unexpected(util::SystemError("stat", path, errno));
    }
  } else if (errno == ENOENT) {
    return std::nullopt;
  } else {
    return std::unexpected(util::SystemError("open", path, errno));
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
    return std::unexpected(util::SystemError("open", path, errno));
  }
  struct stat status {};
  if (fstat(file.Get(), &status) != 0)
    return std::unexpected(util::SystemError("stat", path, errno));
  if (S_ISDIR(status.st_mode)) return std::unexpected(util::SystemError("open", path, EISDIR));
  if (!S_ISREG(status.st_mode)) return WriteTarget{.kind = Kind::special, .status = status};
  return regularTarget(path, status);
}

}  // namespace

std::expected<WriteTarget, util::Error> OpenWriteTarget(const std::string& path) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    auto target = openOnce(path);
    if (!target) return std::unexpected(target.error());
    if (*target) return std::move(**target);
  }
  return util::Fail("open " + path + ": replaced again and again while being opened");
}

}  // namespace files
