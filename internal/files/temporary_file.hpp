#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "internal/files/unique_fd.hpp"

namespace files {

// The longest marker that a temporary file's name carries; a longer one is cut.
inline constexpr std::size_t kMaxTemporaryMarker = 40;

// A hidden file ".TARGET" MARKER "XXXXXX" beside the file TARGET that it is to replace, where the
// caller's MARKER (such as ".app-tmp.") tells its temporary files from anyone else's; removed
// when this object goes away unless it was committed (renamed over its target). While open it
// holds an exclusive flock, which tells every other process that it is no leftover.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile();

  // Creates it, readable and writable by its owner only, in the directory open as `directory`
  // for the file named `target` there, its name carrying `marker`; gives 0 or the errno of the
  // failed creation.
  int Create(int directory, const std::string& target, std::string_view marker);
  // Closes the file and gives 0 or close's errno; the file stays held until it goes.
  int Close();
  void Remove();
  int Fd() const { return fd.Get(); }
  const std::string& Name() const { return name; }
  void Commit() { name.clear(); }

 private:
  int at = -1;  // the directory's descriptor, which the name is relative to
  UniqueFd fd;
  UniqueFd lockHolder;  // keeps the flock from Close until the file is renamed or removed
  std::string name;     // empty once committed or removed
};

// Removes the temporary files that killed replacements of `target` left in the directory open as
// `directory` (whose read position it moves): regular files named exactly like the temporary
// files for `target` that carry `marker`, which no living process holds. Where the file system
// has no locks, only those untouched for an hour go, since another process may be writing one
// right now. Nothing else is touched; a leftover that cannot be removed stays.
void RemoveLeftovers(int directory, const std::string& target, std::string_view marker);

}  // namespace files
