/*
 * Linear probing: position + 1 goes into the first free slot from the hash onward, wrapping
 * around.
 */
#include "internal/util/name_index.hpp"

namespace util {

void NameIndex::place(std::size_t hash, std::size_t position) {
  std::size_t i = hash & mask();
  while (slots[i] != 0) i = (i + 1) & mask();
  slots[i] = static_cast<std::uint32_t>(position + 1);
}

}  // namespace util
