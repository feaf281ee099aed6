#include "internal/util/lock_file.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "internal/util/path.hpp"
#include "internal/util/system_error.hpp"
#include "internal/util/temporary_file.hpp"

namespace util {

namespace {

constexpr std::string_view kReplacementMarker = ".new.";
// How often a replacement is tried while other runs keep replacing the file too.
constexpr int kAttempts = 20;

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Why the entry at `path`, which could not be opened with `openErrno`, cannot serve.
Error unopenable(const std::string& path, int openErrno) {
  struct stat status {};
  if (lstat(path.c_str(), &status) == 0) {
    if (S_ISLNK(status.st_mode)) return Error{"lock file " + path + ": is a symbolic link"};
    if (S_ISDIR(status.st_mode)) return Error{"lock file " + path + ": is a directory"};
    if (!S_ISREG(status.st_mode)) return Error{"lock file " + path + ": is not a regular file"};
  }
  return SystemError("open", path, openErrno);
}

// Why the open file of status `status` cannot serve as the lock, or nothing when it can.
std::optional<Error> unfit(const std::string& path, const struct stat& status) {
  if (!S_ISREG(status.st_mode)) return Error{"lock file " + path + ": is not a regular file"};
  if (status.st_uid != geteuid()) {
    return Error{"lock file " + path + ": belongs to user " + std::to_string(status.st_uid) +
                 ", not to user " + std::to_string(geteuid())};
  }
  return std::nullopt;
}

// Swaps the entries `a` and `b` of `directory`; gives 0 or the errno.
int exchange(int directory, const std::string& a, const std::string& b) {
  return renameat2(directory, a.c_str(), directory, b.c_str(), RENAME_EXCHANGE) == 0 ? 0 : errno;
}

// Puts a fresh, locked lock file in the place of the file `old` at `path`, which others may have
// opened. The old file is swapped out, not overwritten, so that a run which replaced it just
// before is undone only if the swapped-out file turns out to be its fresh one. Gives the fresh
// file, nothing when another run replaced `old` first, or an error.
std::expected<std::optional<LockFile>, Error> replace(const std::string& path,
                                                      const struct stat& old) {
  const UniqueFd directory(open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory.Valid()) return std::unexpected(SystemError("open", DirectoryOf(path), errno));
  const std::string name = BaseNameOf(path);
  RemoveLeftovers(directory.Get(), name, kReplacementMarker);
  TemporaryFile fresh;
  if (const int error = fresh.Create(directory.Get(), name, kReplacementMarker); error != 0) {
    return std::unexpected(SystemError("open", path, error));
  }
  UniqueFd held(fcntl(fresh.Fd(), F_DUPFD_CLOEXEC, 0));
  if (!held.Valid()) return std::unexpected(SystemError("fcntl", path, errno));
  int error = exchange(directory.Get(), fresh.Name(), name);
  if (error == EINVAL || error == ENOSYS) {
    // Without swaps the file is renamed over, as the file system allows.
    error = renameat(directory.Get(), fresh.Name().c_str(), directory.Get(), name.c_str()) == 0
                ? 0
                : errno;
    if (error == 0) fresh.Commit();
  }
  if (error != 0) return std::unexpected(SystemError("rename", path, error));
  struct stat swappedOut {};
  if (fresh.Name().empty() ||
      (fstatat(directory.Get(), fresh.Name().c_str(), &swappedOut, AT_SYMLINK_NOFOLLOW) == 0 &&
       sameFile(swappedOut, old))) {
    return LockFile{std::move(held), true};  // the swapped-out file goes with `fresh`
  }
  // Another run's fresh file was swapped out: it goes back, and this one goes.
  if (exchange(directory.Get(), fresh.Name(), name) != 0) {
    return std::unexpected(SystemError("rename", path, errno));
  }
  return std::nullopt;
}

// One look at the file at `path`: the open file, nothing to try again, or an error. A missing
// directory gives an invalid descriptor.
std::expected<std::optional<LockFile>, Error> openOnce(const std::string& path) {
  UniqueFd fd(open(path.c_str(),
                   O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
  if (!fd.Valid()) {
    if (errno == ENOENT) return LockFile{};
    return std::unexpected(unopenable(path, errno));
  }
  struct stat status {};
  if (fstat(fd.Get(), &status) != 0) return std::unexpected(SystemError("stat", path, errno));
  if (auto why = unfit(path, status)) return std::unexpected(std::move(*why));
  if ((status.st_mode & 077) != 0) return replace(path, status);
  return LockFile{std::move(fd), false};
}

}  // namespace

std::expected<std::optional<LockFile>, Error> OpenLockFile(const std::string& path) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    auto file = openOnce(path);
    if (!file) return std::unexpected(file.error());
    if (!*file) continue;
    if (!(*file)->fd.Valid()) return std::nullopt;
    return file;
  }
  return Fail("open " + path + ": replaced again and again while being opened");
}

bool NamesOpenFile(const std::string& path, int fd) {
  struct stat named {};
  struct stat opened {};
  return lstat(path.c_str(), &named) == 0 && fstat(fd, &opened) == 0 && sameFile(named, opened);
}

}  // namespace util
