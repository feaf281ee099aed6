#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace files {

// The room that writing a file's content over its old bytes takes on its file system, and the
// room there is.
struct RoomNeeded {
  std::uint64_t needed;
  std::uint64_t free;
};

// For the file open as `fd` on a copy-on-write file system (btrfs, ZFS, bcachefs, NILFS, F2FS),
// where every byte written over an old one takes new room and fallocate reserves none for it:
// the room that writing `size` bytes over it needs, with enough to write the old bytes back after
// a failure, and the room that its file system has free. Nothing on other file systems, where
// fallocate reserves the room beforehand, or where the file system does not say.
std::optional<RoomNeeded> CopyOnWriteRoom(int fd, std::size_t size);

}  // namespace files
