#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace ini {

// Finds items of a list by name in constant time. It keeps only hashes and positions and reads
// the names from the list itself, so a name is stored once, and a copied list with a copied
// index stays consistent. The list must give `Name(item)` for each of its items.
class NameIndex {
 public:
  // The position of the item named exactly `name`, or nothing.
  template <typename Items>
  std::optional<std::size_t> Find(std::string_view name, const Items& items) const {
    if (slots.empty()) return std::nullopt;
    const std::size_t hash = hashOf(name);
    for (std::size_t i = hash & mask(); slots[i].Used(); i = (i + 1) & mask()) {
      if (slots[i].hash == hash && Name(items[slots[i].Position()]) == name) {
        return slots[i].Position();
      }
    }
    return std::nullopt;
  }

  // Records the last item of `items`, whose name the index does not hold yet.
  template <typename Items>
  void AddLast(const Items& items) {
    if ((count + 1) * 2 > slots.size()) grow();
    place(Slot{hashOf(Name(items.back())), items.size()});
    ++count;
  }

  // Forgets everything and records every item of `items` again.
  template <typename Items>
  void Rebuild(const Items& items) {
    slots.clear();
    count = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if ((count + 1) * 2 > slots.size()) grow();
      place(Slot{hashOf(Name(items[i])), i + 1});
      ++count;
    }
  }

 private:
  struct Slot {
    std::size_t hash = 0;
    std::size_t positionPlusOne = 0;  // 0 marks a free slot
    bool Used() const { return positionPlusOne != 0; }
    std::size_t Position() const { return positionPlusOne - 1; }
  };

  static std::size_t hashOf(std::string_view name) { return std::hash<std::string_view>{}(name); }
  std::size_t mask() const { return slots.size() - 1; }
  void place(const Slot& slot);
  void grow();

  std::vector<Slot> slots;  // a power of two in size, at most half used
  std::size_t count = 0;
};

}  // namespace ini
