#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace util {

// Finds items of a list by name. It keeps only positions (4 bytes a slot, at most half of the
// slots used) and reads the names from the list through `nameAt`, so a name is stored once. A
// short list is searched from end to end and has no slots at all.
class NameIndex {
 public:
  // The position of the item named exactly `name` among the `count` items of the list, or
  // nothing; `nameAt(position)` gives an item's name.
  template <typename NameAt>
  std::optional<std::size_t> Find(std::string_view name, std::size_t count, NameAt nameAt) const {
    if (slots.empty()) {
      for (std::size_t i = 0; i < count; ++i) {
        if (nameAt(i) == name) return i;
      }
      return std::nullopt;
    }
    for (std::size_t i = hashOf(name) & mask(); slots[i] != 0; i = (i + 1) & mask()) {
      if (nameAt(slots[i] - 1) == name) return slots[i] - 1;
    }
    return std::nullopt;
  }

  // Records the last of the `count` items of the list, whose name the index does not hold yet.
  template <typename NameAt>
  void AddLast(std::size_t count, NameAt nameAt) {
    if (slots.empty() && count <= kShortList) return;
    if (count * 2 > slots.size()) {
      Rebuild(count, nameAt);
      return;
    }
    place(hashOf(nameAt(count - 1)), count - 1);
  }

  // Forgets everything and records the `count` items of the list again.
  template <typename NameAt>
  void Rebuild(std::size_t count, NameAt nameAt) {
    // The old slots go first: the new ones are made from the names alone.
    std::vector<std::uint32_t>().swap(slots);
    if (count <= kShortList) return;
    std::size_t size = 16;
    while (size < count * 2) size *= 2;
    slots.assign(size, 0);
    for (std::size_t i = 0; i < count; ++i) place(hashOf(nameAt(i)), i);
  }

 private:
  static constexpr std::size_t kShortList = 8;

  static std::size_t hashOf(std::string_view name) { return std::hash<std::string_view>{}(name); }
  std::size_t mask() const { return slots.size() - 1; }
  void place(std::size_t hash, std::size_t position);

  std::vector<std::uint32_t> slots;  // position + 1, or 0 for a free slot; a power of two in size
};

}  // namespace util
