#include "internal/util/rewrite_regular_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "internal/util/system_error.hpp"
#include "internal/util/write_all.hpp"

namespace util {

namespace {

// A step that failed: the system call and its errno.
struct Failure {
  const char* operation;
  int error;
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

  std::expected<void, Error> Run() {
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
      if (fault.crash && fault.step == step) return Fail("write " + path + ": stopped for a test");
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

  // Reserving the room first makes a full file system or an exhausted quota fail the write while
  // the file still holds its old content. The blocks are allocated past the end (KEEP_SIZE), so
  // nothing that reads the file sees them.
  Outcome reserve() {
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
    oldBytesChanged = oldBytesChanged || (written > 0 && from < old.size);
    if (error != 0) return Failure{"write", error};
    return injected(InPlaceStep::write, "write", EIO);
  }

  Outcome cut() {
    if (faulted(InPlaceStep::cut)) return Failure{"ftruncate", EIO};
    if (content.size() >= old.size) return std::nullopt;
    oldBytesChanged = true;
    if (ftruncate(fd, static_cast<off_t>(content.size())) != 0) return Failure{"ftruncate", errno};
    return std::nullopt;
  }

  Outcome sync() {
    if (faulted(InPlaceStep::sync)) return Failure{"fsync", EIO};
    if (fsync(fd) != 0) return Failure{"fsync", errno};
    return std::nullopt;
  }

  std::expected<void, Error> fail(const Failure& failure) {
    Error error = SystemError(failure.operation, path, failure.error);
    if (!putBack()) error.text += " (" + path + " may hold a mix of its old and new content)";
    return std::unexpected(std::move(error));
  }

  // Writes the old bytes back where they were changed and cuts the file to its old length, which
  // also drops a tail written for the reservation and gives back blocks that a failed fallocate
  // took; true when the file holds its old content again.
  bool putBack() {
    const bool changed = oldBytesChanged || tailWritten;
    if (oldBytesChanged) {
      if (!old.bytes) return false;
      const std::string_view changedPart = std::string_view(*old.bytes).substr(from);
      if (WriteAllAt(fd, changedPart, static_cast<off_t>(from)) != 0) return false;
    }
    const bool cut = ftruncate(fd, static_cast<off_t>(old.size)) == 0;
    return !changed || (cut && fsync(fd) == 0);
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
};

}  // namespace

std::expected<void, Error> RewriteRegularFile(int fd, const OldContent& old,
                                              std::string_view content, const std::string& path,
                                              InPlaceFault fault) {
  if (old.bytes == content) return {};
  return Rewrite(fd, old, content, path, fault).Run();
}

}  // namespace util
