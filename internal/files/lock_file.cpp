#include "internal/files/lock_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "internal/files/path.hpp"
#include "internal/util/system_error.hpp"

namespace files {

namespace {

constexpr mode_t kDirectoryMode = 0700;
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr int kFileFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

util::Error unfit(const std::string& what, const std::string& path, const std::string& reason) {
  return util::Error{what + " " + path + ": " + reason};
}

// Why the entry at `path`, which could not be opened with `openErrno`, cannot serve as `what`
// (a regular file when `directory` is false).
util::Error unopenable(const std::string& what, const std::string& path, bool directory,
                       int openErrno) {
  struct stat status {};
  if (lstat(path.c_str(), &status) == 0) {
    if (S_ISLNK(status.st_mode)) return unfit(what, path, "is a symbolic link");
    if (directory && !S_ISDIR(status.st_mode)) return unfit(what, path, "is not a directory");
    if (!directory && S_ISDIR(status.st_mode)) return unfit(what, path, "is a directory");
    if (!directory && !S_ISREG(status.st_mode)) return unfit(what, path, "is not a regular file");
  }
  return util::SystemError("open", path, openErrno);
}

std::optional<util::Error> foreignOwner(const std::string& what, const std::string& path,
                                        const struct stat& status) {
  if (status.st_uid == geteuid()) return std::nullopt;
  return unfit(what, path,
               "belongs to user " + std::to_string(status.st_uid) + ", not to user " +
                   std::to_string(geteuid()));
}

// The lock's directory, created when missing and made the effective user's alone; nothing when
// its parent is missing.
std::expected<std::optional<UniqueFd>, util::Error> privateDirectory(const std::string& directory) {
  if (mkdir(directory.c_str(), kDirectoryMode) != 0 && errno != EEXIST) {
    if (errno == ENOENT) return std::nullopt;
    return std::unexpected(util::SystemError("mkdir", directory, errno));
  }
  UniqueFd fd(open(directory.c_str(), kDirectoryFlags));
  if (!fd.Valid()) {
    if (errno == ENOENT) return std::nullopt;
    return std::unexpected(unopenable("lock directory", directory, true, errno));
  }
  struct stat status {};
  if (fstat(fd.Get(), &status) != 0)
    return std::unexpected(util::SystemError("stat", directory, errno));
  if (auto why = foreignOwner("lock directory", directory, status)) {
    return std::unexpected(std::move(*why));
  }
  // Whoever could enter it before holds nothing that matters once it is closed: a file opened in
  // it meanwhile can at worst make sets wait and give up, never let two run together.
  if ((status.st_mode & 07777) != kDirectoryMode && fchmod(fd.Get(), kDirectoryMode) != 0) {
    return std::unexpected(util::SystemError("chmod", directory, errno));
  }
  return std::optional<UniqueFd>(std::move(fd));
}

}  // namespace

std::expected<std::optional<UniqueFd>, util::Error> OpenLockFile(const std::string& path) {
  auto directory = privateDirectory(DirectoryOf(path));
  if (!directory || !*directory) return directory;
  const std::string name = BaseNameOf(path);
  UniqueFd fd(openat((*directory)->Get(), name.c_str(), kFileFlags | O_CREAT, 0600));
  if (!fd.Valid()) return std::unexpected(unopenable("lock file", path, false, errno));
  struct stat status {};
  if (fstat(fd.Get(), &status) != 0) return std::unexpected(util::SystemError("stat", path, errno));
  if (!S_ISREG(status.st_mode))
    return std::unexpected(unfit("lock file", path, "is not a regular file"));
  if (auto why = foreignOwner("lock file", path, status)) return std::unexpected(std::move(*why));
  return std::optional<UniqueFd>(std::move(fd));
}

std::optional<UniqueFd> OpenLockFileToRead(const std::string& path) {
  const UniqueFd directory(open(DirectoryOf(path).c_str(), kDirectoryFlags));
  struct stat status {};
  // A directory that others could enter is not trusted to hold a lock they cannot take.
  if (!directory.Valid() || fstat(directory.Get(), &status) != 0 || status.st_uid != geteuid() ||
      (status.st_mode & 077) != 0) {
    return std::nullopt;
  }
  UniqueFd fd(openat(directory.Get(), BaseNameOf(path).c_str(), kFileFlags));
  if (!fd.Valid() || fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      status.st_uid != geteuid()) {
    return std::nullopt;
  }
  return fd;
}

bool NamesOpenFile(const std::string& path, int fd) {
  struct stat named {};
  struct stat opened {};
  return lstat(path.c_str(), &named) == 0 && fstat(fd, &opened) == 0 && sameFile(named, opened);
}

}  // namespace files
