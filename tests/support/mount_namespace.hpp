#pragma once

#include <string>

namespace testing_support {

// Moves this test process, and the processes it starts afterwards, into a mount namespace of its
// own: its mounts stay out of sight of the rest of the machine and end with the process. Gives
// the empty text, or why the system refuses (not root, no mount namespaces), for the test to
// skip with.
std::string EnterPrivateMountNamespace();

// A mount made in this process's own mount namespace (entered first), undone when it goes away.
class ScopedMount {
 public:
  // As mount(2) with these arguments; `type` empty for a bind mount.
  ScopedMount(const std::string& source, const std::string& target, const std::string& type,
              unsigned long flags, const std::string& data = "");
  ScopedMount(const ScopedMount&) = delete;
  ScopedMount& operator=(const ScopedMount&) = delete;
  ~ScopedMount();

  // Empty once mounted, else why not: for the test to skip with.
  const std::string& Refusal() const { return refusal_; }
  // Makes the mount read-only (a bind mount's only, not the file system beneath); false if that
  // fails.
  bool MakeReadOnly() const;

 private:
  std::string target_;
  std::string refusal_;
};

}  // namespace testing_support
