#pragma once

#include <sys/types.h>

#include <expected>
#include <string>
#include <string_view>

#include "internal/util/error.hpp"

namespace files {

// The steps of a replacement at which a test can make ReplaceFile fail as the system would.
enum class ReplaceStep {
  none,
  create,               // no room for the temporary file
  write,                // disk full
  chown,                // no permission to give the file its owner
  sync,                 // input/output error
  rename,               // no permission to rename
  renameAcrossDevices,  // the target is a mount point of its own
  syncDirectory,        // input/output error after the rename
};

// Makes the file at `path` hold `content`, whatever happens, either whole or not at all where
// that can be had. The kernel follows symbolic links under its own rules; a link stays a link.
// - A regular file that already holds exactly `content` is left alone: nothing is written.
// - Otherwise a temporary file beside it gets the content, the old file's owner, mode and
//   extended attributes (ACLs included), is synced and renamed over it; then the directory is
//   synced.
// - A regular file that cannot be renamed over (a mount point of its own), or beside which no
//   file can be created (a read-only or unwritable directory) is written in place (WriteInPlace):
//   a full file system fails before any byte changes and a failed write puts the old content
//   back, but a kill or power cut in the middle can leave a mix of old and new bytes. So is a
//   regular file that this process may not read, as a plain write would, without the old content
//   to put back.
// - A device, FIFO or socket is written in place the plain way, never replaced; opening does not
//   block.
// - A missing file is created with `newFileMode` less the umask.
// On failure the file holds its old content, except where the error says that the new content
// is in place already (only its directory's sync failed) or that a write in place could not put
// the old content back, and no temporary file remains. A
// process killed meanwhile leaves at most its hidden temporary file ".NAME" MARKER "XXXXXX",
// where `temporaryMarker` is the caller's own (see TemporaryFile); later replacements of the same
// file with the same marker remove such leftovers: all of them while this process holds the run
// lock, else only those untouched for an hour.
std::expected<void, util::Error> ReplaceFile(const std::string& path, std::string_view content,
                                             mode_t newFileMode, std::string_view temporaryMarker,
                                             ReplaceStep injectedFailure = ReplaceStep::none);

}  // namespace files
