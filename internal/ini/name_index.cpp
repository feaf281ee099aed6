/*
 * Places hash slots by linear probing, doubling the table from 8 slots and reinserting each used
 * slot.
 */
#include "internal/ini/name_index.hpp"

namespace ini {

void NameIndex::place(const Slot& slot) {
  std::size_t i = slot.hash & mask();
  while (slots[i].Used()) i = (i + 1) & mask();
  slots[i] = slot;
}

void NameIndex::grow() {
  std::vector<Slot> old(slots.empty() ? 8 : slots.size() * 2);
  old.swap(slots);
  for (const Slot& slot : old) {
    if (slot.Used()) place(slot);
  }
}

}  // namespace ini
