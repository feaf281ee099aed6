/*
 * Lets tests mount file systems without touching the machine. The first call moves the process
 * into a private mount namespace, and every later call returns that first outcome. Each
 * ScopedMount enters the namespace before mounting, records a refusal text for the test to skip
 * with, and detaches its mount on destruction.
 */
#include "tests/support/mount_namespace.hpp"

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace testing_support {

namespace {

std::string refusal(const std::string& what) {
  return what + " is not permitted here: " + std::strerror(errno);
}

}  // namespace

std::string EnterPrivateMountNamespace() {
  // A static initialised by a lambda, so unshare and the remount run once per process.
  static const std::string outcome = [] {
    if (unshare(CLONE_NEWNS) != 0) return refusal("a mount namespace of its own");
    // Without this, mounts made here would still reach the machine's namespace through shared
    // mount points.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return refusal("making the mounts private");
    }
    return std::string();
  }();
  return outcome;
}

ScopedMount::ScopedMount(const std::string& source, const std::string& target,
                         const std::string& type, unsigned long flags, const std::string& data)
    : refusal_(EnterPrivateMountNamespace()) {
  // If the namespace could not be entered, no mount is tried here, where it could reach the
  // machine's namespace.
  if (!refusal_.empty()) return;
  if (mount(source.c_str(), target.c_str(), type.empty() ? nullptr : type.c_str(), flags,
            data.empty() ? nullptr : data.c_str()) != 0) {
    refusal_ = refusal("mounting " + (type.empty() ? std::string("a bind mount") : type));
    return;
  }
  // target_ is set only on success, so the destructor and MakeReadOnly act only on a mount that
  // exists.
  target_ = target;
}

ScopedMount::~ScopedMount() {
  // MNT_DETACH detaches the mount even if files in it are still open.
  if (!target_.empty()) umount2(target_.c_str(), MNT_DETACH);
}

bool ScopedMount::MakeReadOnly() const {
  // A bind remount with MS_RDONLY changes only this mount's flags.
  return !target_.empty() &&
         mount(nullptr, target_.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

}  // namespace testing_support
