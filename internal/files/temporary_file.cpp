#include "internal/files/temporary_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <string_view>

namespace files {

namespace {

// The temporary file's name repeats the target's for recognition, but must stay within the
// system's limit even when the target's name is as long as allowed.
constexpr std::size_t kMaxNameInTemporary = 200;
constexpr std::size_t kRandomPartLength = 6;
constexpr std::string_view kRandomAlphabet =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// How many names to try before giving up, as mkstemp does when every one is taken.
constexpr int kAttempts = 100;
// A replacement writes its temporary file within moments; one untouched for an hour was left by a
// run that died.
constexpr std::time_t kStaleAfterSeconds = 3600;
static_assert(1 + kMaxNameInTemporary + kMaxTemporaryMarker + kRandomPartLength <= NAME_MAX);

// The name of a temporary file for `target` up to its random part: hidden, carrying its name.
std::string temporaryPrefix(const std::string& target, std::string_view marker) {
  return "." + target.substr(0, kMaxNameInTemporary) +
         std::string(marker.substr(0, kMaxTemporaryMarker));
}

bool isRandomPart(std::string_view text) {
  return text.size() == kRandomPartLength && std::all_of(text.begin(), text.end(), [](char c) {
           return kRandomAlphabet.find(c) != std::string_view::npos;
         });
}

// Six characters from the alphabet. Uniqueness comes from O_EXCL; the randomness only keeps
// attempts from colliding, so the clock serves when the kernel has no random bytes yet.
std::string randomPart() {
  unsigned char bytes[kRandomPartLength];
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    unsigned long long mix = static_cast<unsigned long long>(now.tv_nsec) ^
                             (static_cast<unsigned long long>(getpid()) << 32);
    for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(mix >>= 5);
  }
  std::string part;
  for (const unsigned char byte : bytes) part += kRandomAlphabet[byte % kRandomAlphabet.size()];
  return part;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the file named `name` in `directory` is still the one open as `fd`.
bool namesFile(int directory, const char* name, int fd) {
  struct stat named {};
  struct stat opened {};
  return fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &opened) == 0 &&
         sameFile(named, opened);
}

// Locks the new file `fd`, named `name` in `directory`, as its creator's: gives 0, EEXIST when a
// process that took it for a leftover got to it first (that one is about to remove it, or did),
// or the errno of a failed look at it.
int lockAsCreator(int directory, const char* name, int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return EEXIST;
  struct stat named {};
  struct stat opened {};
  if (fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? EEXIST : errno;
  }
  if (fstat(fd, &opened) != 0) return errno;
  return sameFile(named, opened) ? 0 : EEXIST;
}

bool isStale(const struct stat& status) {
  return std::time(nullptr) - status.st_mtime >= kStaleAfterSeconds;
}

// Removes the regular file `name` of `directory` unless a living process holds it.
void removeIfLeftover(int directory, const char* name) {
  struct stat status {};
  // Only a regular file is opened: opening a device can have effects of its own.
  if (fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) {
    return;
  }
  const UniqueFd fd(
      openat(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.Valid() || fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return;
  if (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK || !isStale(status)) return;  // held, or no locks to tell by
  }
  // Holding the lock keeps the creator of a file that appeared just now from using it.
  if (namesFile(directory, name, fd.Get())) unlinkat(directory, name, 0);
}

}  // namespace

TemporaryFile::~TemporaryFile() {
  Remove();
}

int TemporaryFile::Create(int directory, const std::string& target, std::string_view marker) {
  at = directory;
  const std::string prefix = temporaryPrefix(target, marker);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string candidate = prefix + randomPart();
    fd.Reset(openat(directory, candidate.c_str(),
                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.Valid()) {
      if (errno != EEXIST) return errno;
      continue;
    }
    const int locked = lockAsCreator(directory, candidate.c_str(), fd.Get());
    if (locked == EEXIST) {
      fd.Reset();
      continue;
    }
    name = std::move(candidate);
    if (locked != 0) {
      // The name could not be checked. It is this file's, unless a remover of leftovers took it
      // before the flock and another run picked the same random name since: too unlikely to
      // leave the file behind for.
      Remove();
      fd.Reset();
      return locked;
    }
    lockHolder.Reset(fcntl(fd.Get(), F_DUPFD_CLOEXEC, 0));
    if (lockHolder.Valid()) return 0;
    const int error = errno;
    Remove();
    fd.Reset();
    return error;
  }
  return EEXIST;
}

int TemporaryFile::Close() {
  return fd.Close();
}

void TemporaryFile::Remove() {
  if (!name.empty()) unlinkat(at, name.c_str(), 0);
  name.clear();
  lockHolder.Reset();
}

void RemoveLeftovers(int directory, const std::string& target, std::string_view marker) {
  // Every set looks, even one that writes nothing, so the listing is read straight from the
  // descriptor into the stack: no second descriptor, no heap.
  if (lseek(directory, 0, SEEK_SET) != 0) return;
  const std::string prefix = temporaryPrefix(target, marker);
  alignas(dirent64) char buffer[4096];
  for (ssize_t size; (size = getdents64(directory, buffer, sizeof buffer)) > 0;) {
    for (ssize_t offset = 0; offset < size;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + offset);
      offset += entry->d_reclen;
      const std::string_view name = entry->d_name;
      if (!name.starts_with(prefix) || !isRandomPart(name.substr(prefix.size()))) continue;
      removeIfLeftover(directory, entry->d_name);
    }
  }
}

}  // namespace files
