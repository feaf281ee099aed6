#include "internal/files/copy_on_write.hpp"

#include <sys/statfs.h>

#include <algorithm>
#include <iterator>

namespace files {

namespace {

// The file systems' magic numbers, as statfs gives them.
constexpr unsigned long kCopyOnWrite[] = {
    0x9123683E,  // btrfs
    0x2FC12FC1,  // ZFS
    0xCA451A4E,  // bcachefs
    0x3434,      // NILFS
    0xF2F52010,  // F2FS
};

// Room for the tree of blocks that a write changes besides the data: far more than a file of this
// program's sizes takes.
constexpr std::uint64_t kMetadataRoom = std::uint64_t{1} << 20;

bool copiesOnWrite(const struct statfs& status) {
  const auto type = static_cast<unsigned long>(status.f_type);
  return std::ranges::find(kCopyOnWrite, type) != std::ranges::end(kCopyOnWrite);
}

}  // namespace

std::optional<RoomNeeded> CopyOnWriteRoom(int fd, std::size_t size) {
  struct statfs status {};
  if (fstatfs(fd, &status) != 0 || !copiesOnWrite(status) || status.f_bsize <= 0) {
    return std::nullopt;
  }
  const auto block = static_cast<std::uint64_t>(status.f_bsize);
  const std::uint64_t blocks = (static_cast<std::uint64_t>(size) + block - 1) / block;
  // Once for the new content, once more for the old one should it have to go back.
  return RoomNeeded{2 * blocks * block + kMetadataRoom,
                    static_cast<std::uint64_t>(status.f_bavail) * block};
}

}  // namespace files
