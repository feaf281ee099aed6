#pragma once

#include <sys/types.h>

#include <expected>
#include <string>
#include <string_view>

#include "internal/util/error.hpp"

namespace util {

// The steps of a replacement at which a test can make ReplaceFile fail as the system would.
enum class ReplaceStep { none, create, write, sync, rename };

// Replaces the content of the file at `path` as a whole, so that the file holds either its old
// or its new content whatever happens: a temporary file beside the target is written, synced,
// given the target's owner and mode and renamed over it, then the directory is synced. A symbolic
// link is followed and stays a link. A missing file is created with `newFileMode` less the umask.
// On failure the old content is intact and no temporary file remains. A process killed meanwhile
// leaves at most its hidden temporary file ".NAME.drusk-control-tmp.XXXXXX"; the next replacement
// of the same file removes it, so replacements of one file must not overlap (callers serialise).
std::expected<void, Error> ReplaceFile(const std::string& path, std::string_view content,
                                       mode_t newFileMode,
                                       ReplaceStep injectedFailure = ReplaceStep::none);

}  // namespace util
