#include "internal/util/replace_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "internal/util/ascii.hpp"
#include "internal/util/path.hpp"
#include "internal/util/system_error.hpp"

namespace util {

namespace {

constexpr int kMaxLinkDepth = 40;
// The temporary file's name repeats the target's for recognition, but must stay within the
// system's limit even when the target's name is as long as allowed.
constexpr std::size_t kMaxNameInTemporary = 200;
// Marks a temporary file as this program's, so that a leftover can be told from anyone else's.
constexpr std::string_view kTemporaryMarker = ".drusk-control-tmp.";
// The length of the random part that mkostemp puts in place of "XXXXXX".
constexpr std::size_t kRandomPartLength = 6;
static_assert(1 + kMaxNameInTemporary + kTemporaryMarker.size() + kRandomPartLength <= NAME_MAX);

// The name of a temporary file for `target` up to its random part: hidden, carrying the target's
// name.
std::string temporaryPrefix(const std::string& target) {
  return "." + BaseNameOf(target).substr(0, kMaxNameInTemporary) + std::string(kTemporaryMarker);
}

bool isRandomPart(std::string_view text) {
  return text.size() == kRandomPartLength && std::all_of(text.begin(), text.end(), IsAsciiAlnum);
}

// A replacement that was killed leaves its temporary file behind. Replacements of one file do not
// overlap (the program's runs hold a lock), so every regular file named like our temporary for
// `target` is such a leftover. Nothing else is touched; a leftover that cannot be removed stays.
void removeLeftovers(const std::string& target) {
  DIR* directory = opendir(DirectoryOf(target).c_str());
  if (directory == nullptr) return;
  const std::string prefix = temporaryPrefix(target);
  while (const dirent* entry = readdir(directory)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(prefix) || !isRandomPart(name.substr(prefix.size()))) continue;
    struct stat status {};
    if (fstatat(dirfd(directory), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(status.st_mode)) {
      unlinkat(dirfd(directory), entry->d_name, 0);
    }
  }
  closedir(directory);
}

// The file that `path` finally names once every symbolic link is followed; the file itself need
// not exist.
std::expected<std::string, Error> resolveLinks(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
    char target[PATH_MAX];
    const ssize_t length = readlink(current.c_str(), target, sizeof target);
    if (length < 0) return current;
    std::string next(target, static_cast<std::size_t>(length));
    if (next.front() != '/') next = DirectoryOf(current) + "/" + next;
    current = std::move(next);
  }
  return std::unexpected(SystemError("open", path, ELOOP));
}

mode_t currentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Owner and permission bits that the new file must carry.
struct Ownership {
  mode_t mode;
  bool keepOwner;
  uid_t uid;
  gid_t gid;
};

std::expected<Ownership, Error> ownershipFor(const std::string& target, const std::string& path,
                                             mode_t newFileMode) {
  struct stat status {};
  if (stat(target.c_str(), &status) != 0) {
    if (errno == ENOENT) return Ownership{newFileMode & ~currentUmask() & 07777, false, 0, 0};
    return std::unexpected(SystemError("stat", path, errno));
  }
  if (S_ISDIR(status.st_mode)) return std::unexpected(SystemError("open", path, EISDIR));
  return Ownership{status.st_mode & 07777, true, status.st_uid, status.st_gid};
}

// A file system such as FAT cannot hold owners or modes; that must not stop the replacement.
bool isUnsupportedMetadata(int errnoValue) {
  return errnoValue == EPERM || errnoValue == EINVAL || errnoValue == EOPNOTSUPP;
}

// The temporary file; unless committed, it is removed when this object goes away.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) close(fd_);
    if (!committed_ && !name_.empty()) unlink(name_.c_str());
  }

  int Create(const std::string& target) {
    std::string pattern = DirectoryOf(target) + "/" + temporaryPrefix(target) + "XXXXXX";
    fd_ = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) return errno;
    name_ = std::move(pattern);
    return 0;
  }

  int Close() {
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0 ? 0 : errno;
  }

  int Fd() const { return fd_; }
  const std::string& Name() const { return name_; }
  void Commit() { committed_ = true; }

 private:
  int fd_ = -1;
  std::string name_;
  bool committed_ = false;
};

int writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t count = write(fd, content.data(), content.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    content.remove_prefix(static_cast<std::size_t>(count));
  }
  return 0;
}

int applyOwnership(int fd, const Ownership& ownership) {
  if (ownership.keepOwner && fchown(fd, ownership.uid, ownership.gid) != 0 &&
      !isUnsupportedMetadata(errno)) {
    return errno;
  }
  if (fchmod(fd, ownership.mode) != 0 && !isUnsupportedMetadata(errno)) return errno;
  return 0;
}

int syncDirectory(const std::string& directory) {
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int result = fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
  close(fd);
  return result;
}

// Runs one step, or skips it and reports the failure that a test injected there.
template <typename Step>
int attempt(ReplaceStep step, ReplaceStep injected, int injectedErrno, Step run) {
  return step == injected ? injectedErrno : run();
}

int errnoOf(int result) {
  return result == 0 ? 0 : errno;
}

}  // namespace

std::expected<void, Error> ReplaceFile(const std::string& path, std::string_view content,
                                       mode_t newFileMode, ReplaceStep injectedFailure) {
  const auto target = resolveLinks(path);
  if (!target) return std::unexpected(target.error());
  const auto ownership = ownershipFor(*target, path, newFileMode);
  if (!ownership) return std::unexpected(ownership.error());

  removeLeftovers(*target);
  TemporaryFile temporary;
  const auto fd = [&temporary] { return temporary.Fd(); };
  int error = attempt(ReplaceStep::create, injectedFailure, EROFS,
                      [&] { return temporary.Create(*target); });
  if (error != 0) return std::unexpected(SystemError("open", path, error));
  error =
      attempt(ReplaceStep::write, injectedFailure, ENOSPC, [&] { return writeAll(fd(), content); });
  if (error != 0) return std::unexpected(SystemError("write", path, error));
  error = applyOwnership(fd(), *ownership);
  if (error != 0) return std::unexpected(SystemError("chmod", path, error));
  error = attempt(ReplaceStep::sync, injectedFailure, EIO, [&] { return errnoOf(fsync(fd())); });
  if (error != 0) return std::unexpected(SystemError("fsync", path, error));
  error = temporary.Close();
  if (error != 0) return std::unexpected(SystemError("close", path, error));
  error = attempt(ReplaceStep::rename, injectedFailure, EXDEV,
                  [&] { return errnoOf(rename(temporary.Name().c_str(), target->c_str())); });
  if (error != 0) return std::unexpected(SystemError("rename", path, error));
  temporary.Commit();
  error = syncDirectory(DirectoryOf(*target));
  if (error != 0) return std::unexpected(SystemError("fsync", DirectoryOf(*target), error));
  return {};
}

}  // namespace util
