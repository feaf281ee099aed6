#pragma once

#include <sys/types.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "internal/util/error.hpp"

namespace files {

// The steps of a write in place of a regular file, where a test can make it fail as the system
// would or stop as a killed process would.
enum class InPlaceStep {
  none,
  reserve,  // room for the new content: fallocate, or the new tail where there is none
  write,    // the changed bytes, written over the old ones (half of them, then the fault)
  cut,      // the file cut to the new length
  sync,
};

struct InPlaceFault {
  InPlaceStep step = InPlaceStep::none;
  // Stops at `step` as a killed process would, leaving the file as the steps before it left it,
  // instead of failing there as the system would and putting the old content back.
  bool crash = false;
  // With `step` failing as the system would: the old content cannot be written back either.
  bool putBackFails = false;
};

struct InPlaceOptions {
  // A missing file is created with these bits less the umask; without them it is an error.
  std::optional<mode_t> createMode{};
  // The same file open for reading, if the caller has it: it shows the old content, which is
  // then written only where it changes and put back when the write fails.
  int reader = -1;
  InPlaceFault fault{};  // for tests
};

// Writes `content` over the file `name` (relative to the directory descriptor `at`, or
// AT_FDCWD), never replacing it. `path` names the file in messages.
// - A regular file is never truncated first: the room for the new content is reserved (a full
//   file system or quota fails here, with no byte changed), the bytes from the first that changes
//   are written over the old ones, the file is cut to the new length and synced. When a step
//   after the reservation fails, the old content is written back where it was known; the error
//   says when that failed too and the file may hold a mix of both. A kill or power cut in the
//   middle can leave such a mix.
// - A device, FIFO or socket, and a pseudo-file whose size tells nothing of its content, are
//   written the plain way: all of `content` from the start. Opening does not block (a FIFO
//   without reader or a socket fails at once).
std::expected<void, util::Error> WriteInPlace(int at, const std::string& name,
                                              const std::string& path, std::string_view content,
                                              const InPlaceOptions& options = {});

}  // namespace files
