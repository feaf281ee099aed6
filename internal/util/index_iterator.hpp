#pragma once

#include <cstddef>

namespace util {

// Walks a list that gives its items by index (`list[index]`, by value), from a position on.
template <typename List>
class IndexIterator {
 public:
  IndexIterator(const List* list, std::size_t index) : list(list), index(index) {}
  auto operator*() const { return (*list)[index]; }
  IndexIterator& operator++() {
    ++index;
    return *this;
  }
  bool operator==(const IndexIterator&) const = default;

 private:
  const List* list;
  std::size_t index;
};

}  // namespace util
