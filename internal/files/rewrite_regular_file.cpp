#include "internal/files/rewrite_regular_file.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "internal/files/copy_on_write.hpp"
#include "internal/files/write_all.hpp"
#include "internal/util/system_error.hpp"

namespace files {

namespace {

// A step that failed: the system call, its errno, and what else there is to say.
struct Failure {
  const char* operation;
  int error;
  std::string detail{};
};

using Outcome = std::optional<Failure>;

std::size_t commonPrefix(std::string_view a, std::string_view b) {
  return static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first -
                                  a.begin());
}

std::size_t commonSuffix(std::string_view a, std::string_view b) {
  return static_cast<std::size_t>(std::mismatch(a.rbegin(), a.rend(), b.rbegin(), b.rend()).first -
                                  a.rbegin());
}

int errnoOf(int result) {
  return result == 0 ? 0 : errno;
}

// A file system without fallocate says so in one of these ways.
bool noFallocate(int error) {
  return error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

// A file size limit (ulimit -f) that `size` bytes would pass: a write past it fails with EFBIG.
bool beyondSizeLimit(std::size_t size) {
  rlimit limit{};
  return getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
         static_cast<rlim_t>(size) > limit.rlim_cur;
}

// One write in place, step by step. Only the bytes from the first that changes to the last that
// changes are written, which keeps what a kill or power cut can mix as small as it can be.
class Rewrite {
 public:
  Rewrite(int fd, const OldContent& old, std::string_view content, const std::string& path,
          InPlaceFault fault)
      : fd(fd), old(old), content(content), path(path), fault(fault) {
    if (!old.bytes) return;
    from = commonPrefix(*old.bytes, content);
    if (old.size == content.size())
      to = std::max(from, content.size() - commonSuffix(*old.bytes, content));
  }

  std::expected<void, util::Error> Run() {
    using Step = Outcome (Rewrite::*)();
    constexpr std::pair<InPlaceStep, Step> kSteps[] = {
        {InPlaceStep::reserve, &Rewrite::reserve},
        {InPlaceStep::write, &Rewrite::writeChanged},
        {InPlaceStep::cut, &Rewrite::cut},
        {InPlaceStep::sync, &Rewrite::sync},
    };
    for (const auto& [step, run] : kSteps) {
      const Outcome failure = (this->*run)();
      if (!failure) continue;
      if (fault.crash && fault.step == step)
        return util::Fail("write " + path + ": stopped for a test");
      return fail(*failure);
    }
    return {};
  }

 private:
  bool faulted(InPlaceStep step) const { return fault.step == step; }

  // The failure that a test asked for at `step`, if it did.
  Outcome injected(InPlaceStep step, const char* operation, int error) const {
    if (!faulted(step)) return std::nullopt;
    return Failure{operation, error};
  }

  // What is known to fail before a byte is written fails here. Reserving the room first makes a
  // full file system or an exhausted quota fail the write while the file still holds its old
  // content. The blocks are allocated past the end (KEEP_SIZE), so nothing that reads the file
  // sees them.
  Outcome reserve() {
    if (beyondSizeLimit(content.size())) return Failure{"write", EFBIG};
    if (auto room = CopyOnWriteRoom(fd, content.size()); room && room->free < room->needed) {
      return Failure{"fallocate", ENOSPC,
                     "a write in place on this copy-on-write file system needs " +
                         std::to_string(room->needed) + " bytes free, and " +
                         std::to_string(room->free) + " are"};
    }
    int error = 0;
    if (!content.empty()) {
      do {
        error = errnoOf(fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(content.size())));
      } while (error == EINTR);
    }
    if (noFallocate(error)) return reserveByWriting();
    if (error != 0) return Failure{"fallocate", error};
    return injected(InPlaceStep::reserve, "fallocate", ENOSPC);
  }

  // Without fallocate, the part of the new content that lies past the old end is written there
  // first: it claims the room that growing needs, and the old bytes stay as they are.
  Outcome reserveByWriting() {
    std::string_view tail = content.substr(std::min(old.size, content.size()));
    if (faulted(InPlaceStep::reserve)) tail = tail.substr(0, tail.size() / 2);
    tailWritten = !tail.empty();
    touched = tailWritten;
    if (const int error = WriteAllAt(fd, tail, static_cast<off_t>(old.size)); error != 0) {
      return Failure{"write", error};
    }
    return injected(InPlaceStep::reserve, "write", ENOSPC);
  }

  Outcome writeChanged() {
    // A tail written for the reservation is in place already.
    const std::size_t end = tailWritten ? std::clamp(old.size, from, to) : to;
    std::string_view part = content.substr(from, end - from);
    if (faulted(InPlaceStep::write)) part = part.substr(0, part.size() / 2);
    std::size_t written = 0;
    const int error = WriteAllAt(fd, part, static_cast<off_t>(from), &written);
    touched = touched || written > 0;
    oldBytesChanged = oldBytesChanged || (written > 0 && from < old.size);
    if (error != 0) return Failure{"write", error};
    return injected(InPlaceStep::write, "write", EIO);
  }

  Outcome cut() {
    if (faulted(InPlaceStep::cut)) return Failure{"ftruncate", EIO};
    if (content.size() < old.size) {
      touched = true;
      oldBytesChanged = true;
      if (ftruncate(fd, static_cast<off_t>(content.size())) != 0) {
        return Failure{"ftruncate", errno};
      }
    }
    complete = true;
    return std::nullopt;
  }

  Outcome sync() {
    if (faulted(InPlaceStep::sync)) return Failure{"fsync", EIO};
    if (fsync(fd) != 0) return Failure{"fsync", errno};
    return std::nullopt;
  }

  std::expected<void, util::Error> fail(const Failure& failure) {
    util::Error error = util::SystemError(failure.operation, path, failure.error);
    if (!failure.detail.empty()) error.text += " (" + failure.detail + ")";
    // Cutting back also gives up blocks that a failed fallocate took, so it comes in any case.
    if (!putBack() && touched) error.text += held();
    return std::unexpected(std::move(error));
  }

  // Writes the old bytes back where they were changed and cuts the file to its old length, which
  // also drops what was written past the old end and gives back blocks that a failed fallocate
  // took; true when the file holds its old content again, synced.
  bool putBack() {
    if (fault.putBackFails) return false;
    if (oldBytesChanged) {
      if (!old.bytes) return false;
      const std::string_view changedPart = std::string_view(*old.bytes).substr(from);
      if (WriteAllAt(fd, changedPart, static_cast<off_t>(from)) != 0) return false;
    }
    return ftruncate(fd, static_cast<off_t>(old.size)) == 0 && fsync(fd) == 0;
  }

  // What the file holds when it could not be put back in full, as read back where it can be:
  // nothing to say when its old content, else its new content or a mix of both.
  std::string held() const {
    const auto now = old.bytes ? ReadFromStart(old.reader, std::max(old.size, content.size()) + 1)
                               : std::nullopt;
    if (now && now == old.bytes) return "";
    if (now ? now == content : complete) return " (" + path + " holds its new content)";
    if (now) return " (" + path + " holds a mix of its old and new content)";
    return " (" + path + " may hold a mix of its old and new content)";
  }

  int fd;
  const OldContent& old;
  std::string_view content;
  const std::string& path;
  InPlaceFault fault;
  std::size_t from = 0;             // the first byte that changes
  std::size_t to = content.size();  // past the last byte that changes
  bool tailWritten = false;
  bool oldBytesChanged = false;
  bool touched = false;   // any byte of the file written, or its length changed
  bool complete = false;  // all of the new content in place, the length too
};

}  // namespace

std::optional<std::string> ReadFromStart(int fd, std::size_t size) {
  std::string bytes(size, '\0');
  std::size_t length = 0;
  while (length < bytes.size()) {
    const ssize_t count =
        pread(fd, bytes.data() + length, bytes.size() - length, static_cast<off_t>(length));
    if (count == 0) break;
    if (count < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    length += static_cast<std::size_t>(count);
  }
  bytes.resize(length);
  return bytes;
}

std::expected<void, util::Error> RewriteRegularFile(int fd, const OldContent& old,
                                                    std::string_view content,
                                                    const std::string& path, InPlaceFault fault) {
  if (old.bytes == content) return {};
  return Rewrite(fd, old, content, path, fault).Run();
}

}  // namespace files
