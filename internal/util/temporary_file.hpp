#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "internal/util/unique_fd.hpp"

namespace util {

// The longest marker that a temporary file's name carries; a longer one is cut.
inline constexpr std::size_t kMaxTemporaryMarker = 40;

// A hidden file ".TARGET" MARKER "XXXXXX" beside the file TARGET that it is to replace, where the
// caller's MARKER (such as ".app-tmp.") tells its temporary files from anyone else's; removed
// when this object goes away unless it was committed (renamed over its target).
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
  // Closes the file and gives 0 or close's errno.
  int Close();
  // Removes the file now.
  void Remove();
  int Fd() const { return fd_.Get(); }
  const std::string& Name() const { return name_; }
  void Commit() { name_.clear(); }

 private:
  int directory_ = -1;
  UniqueFd fd_;
  std::string name_;  // empty once committed or removed
};

// Which leftovers of killed replacements may be removed.
enum class LeftoverAge {
  any,    // no other run can be writing one now
  stale,  // only those untouched for so long that no living run can be writing them
};

// Removes the temporary files that killed replacements of `target` left in the directory open as
// `directory` (whose read position it moves): regular files named exactly like the temporary
// files for `target` that carry `marker`, of the given age. Nothing else is touched; a leftover
// that cannot be removed stays.
void RemoveLeftovers(int directory, const std::string& target, std::string_view marker,
                     LeftoverAge age);

}  // namespace util
