#include "internal/files/replace_file.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "internal/files/file_metadata.hpp"
#include "internal/files/ignored_signal.hpp"
#include "internal/files/temporary_file.hpp"
#include "internal/files/write_all.hpp"
#include "internal/files/write_in_place.hpp"
#include "internal/files/write_target.hpp"
#include "internal/util/system_error.hpp"

namespace files {

namespace {

using Kind = WriteTarget::Kind;

mode_t currentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Runs one step, or skips it and reports the failure that a test injected there.
template <typename Step>
int attempt(ReplaceStep step, ReplaceStep injected, int injectedErrno, Step run) {
  return step == injected ? injectedErrno : run();
}

int errnoOf(int result) {
  return result == 0 ? 0 : errno;
}

// Whether the file open as `reader`, whose status is `status`, holds exactly `content`. A file
// of another size costs no read.
bool holds(int reader, const struct stat& status, std::string_view content) {
  if (static_cast<std::uint64_t>(status.st_size) != content.size()) return false;
  std::string current(content.size() + 1, '\0');  // the byte to spare shows a file that grew
  // A regular file gives all it has in one read; a short read only costs a needless write.
  ssize_t count = 0;
  do {
    count = pread(reader, current.data(), current.size(), 0);
  } while (count < 0 && errno == EINTR);
  const std::size_t size = count > 0 ? static_cast<std::size_t>(count) : 0;
  return std::string_view(current.data(), size) == content;
}

// Gives the temporary file `fd` what the file it replaces carries besides its content, or the
// mode of a new file.
std::expected<void, util::Error> giveMetadata(const WriteTarget& target, int fd,
                                              const std::string& path, mode_t newFileMode,
                                              ReplaceStep injected) {
  if (target.kind == Kind::missing) return SetMode(fd, newFileMode & ~currentUmask() & 07777, path);
  const struct stat& old = target.status;
  // A change of owner clears set-id bits and file capabilities, so mode and attributes follow it.
  auto given =
      SetOwner(fd, old.st_uid, old.st_gid, path, injected == ReplaceStep::chown ? EPERM : 0);
  if (given) given = SetMode(fd, old.st_mode & 07777, path);
  if (given) given = CopyExtendedAttributes(target.reader.Get(), fd, path);
  return given;
}

int renameOver(const WriteTarget& target, const TemporaryFile& temporary, ReplaceStep injected) {
  const int directory = target.directory.Get();
  return attempt(ReplaceStep::rename, injected, EACCES, [&] {
    return attempt(ReplaceStep::renameAcrossDevices, injected, EXDEV, [&] {
      return errnoOf(renameat(directory, temporary.Name().c_str(), directory, target.name.c_str()));
    });
  });
}

// A directory that takes new entries but lets none go (append-only) would keep every temporary
// file, since none can be renamed or removed there; a plain write works in it.
bool appendOnly(int directory) {
  int flags = 0;
  return ioctl(directory, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
}

int syncDirectory(int directory) {
  return fsync(directory) == 0 || errno == EINVAL ? 0 : errno;
}

// Whether the failure to create a file beside the target leaves the target itself writable: a
// directory on a read-only file system with the file mounted writable over it, or a directory
// that this process may not write to.
bool mayBeWritableItself(int error) {
  return error == EROFS || error == EACCES || error == EPERM;
}

std::expected<void, util::Error> writeInPlace(const WriteTarget& target, const std::string& path,
                                              std::string_view content) {
  return WriteInPlace(target.directory.Get(), target.name, path, content,
                      {.reader = target.reader.Get()});
}

// Writes `content` into a temporary file beside the target and renames it over the target.
std::expected<void, util::Error> replace(const WriteTarget& target, const std::string& path,
                                         std::string_view content, mode_t newFileMode,
                                         std::string_view marker, ReplaceStep injected) {
  const int directory = target.directory.Get();
  if (appendOnly(directory)) {
    return target.kind == Kind::missing
               ? WriteInPlace(directory, target.name, path, content, {.createMode = newFileMode})
               : writeInPlace(target, path, content);
  }
  TemporaryFile temporary;
  int error = attempt(ReplaceStep::create, injected, ENOSPC,
                      [&] { return temporary.Create(directory, target.name, marker); });
  if (error != 0 && target.kind == Kind::regular && mayBeWritableItself(error)) {
    // A plain write may still work, and so does a write in place; where it does not, its error
    // names what stands in the way of both.
    return writeInPlace(target, path, content);
  }
  if (error != 0) return std::unexpected(util::SystemError("open", path, error));
  error = attempt(ReplaceStep::write, injected, ENOSPC,
                  [&] { return WriteAll(temporary.Fd(), content); });
  if (error != 0) return std::unexpected(util::SystemError("write", path, error));
  auto given = giveMetadata(target, temporary.Fd(), path, newFileMode, injected);
  if (!given) return std::unexpected(given.error());
  error = attempt(ReplaceStep::sync, injected, EIO, [&] { return errnoOf(fsync(temporary.Fd())); });
  if (error != 0) return std::unexpected(util::SystemError("fsync", path, error));
  error = temporary.Close();
  if (error != 0) return std::unexpected(util::SystemError("close", path, error));
  error = renameOver(target, temporary, injected);
  if (error == EBUSY || error == EXDEV) {
    // A file mounted on its own cannot be renamed over.
    temporary.Remove();
    return writeInPlace(target, path, content);
  }
  if (error != 0) return std::unexpected(util::SystemError("rename", path, error));
  temporary.Commit();
  error =
      attempt(ReplaceStep::syncDirectory, injected, EIO, [&] { return syncDirectory(directory); });
  if (error != 0) {
    return util::Fail(util::SystemError("fsync", target.directoryPath, error).text + " (" + path +
                      " holds its new content already)");
  }
  return {};
}

}  // namespace

std::expected<void, util::Error> ReplaceFile(const std::string& path, std::string_view content,
                                             mode_t newFileMode, std::string_view temporaryMarker,
                                             ReplaceStep injectedFailure) {
  // A file size limit makes a write fail with EFBIG instead of killing the process half-way.
  const IgnoredSignal sizeLimit(SIGXFSZ);
  const auto target = OpenWriteTarget(path);
  if (!target) return std::unexpected(target.error());
  switch (target->kind) {
    case Kind::special:
    case Kind::unreadable:
      return WriteInPlace(AT_FDCWD, path, path, content);
    case Kind::danglingLink:
      return WriteInPlace(AT_FDCWD, path, path, content, {.createMode = newFileMode});
    case Kind::missing:
    case Kind::regular:
      break;
  }
  // Leftovers go even when nothing is written, so that none stays for long.
  RemoveLeftovers(target->directory.Get(), target->name, temporaryMarker);
  if (target->kind == Kind::regular && holds(target->reader.Get(), target->status, content)) {
    return {};
  }
  return replace(*target, path, content, newFileMode, temporaryMarker, injectedFailure);
}

}  // namespace files
