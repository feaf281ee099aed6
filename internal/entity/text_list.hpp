#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "internal/util/index_iterator.hpp"

namespace entity {

// An ordered list of texts kept in one block of bytes, so that a list of many short texts costs
// little more than the texts themselves (a hostile file may hold millions). It holds at most
// 4 GiB of text.
class TextList {
 public:
  using Iterator = util::IndexIterator<TextList>;

  TextList() = default;
  TextList(std::initializer_list<std::string_view> texts);
  explicit TextList(std::span<const std::string> texts);

  std::size_t size() const { return ends.size(); }
  bool empty() const { return ends.empty(); }
  // Text `index` (below size()), valid until the list changes.
  std::string_view operator[](std::size_t index) const;
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, size()); }

  // Makes room for `count` more texts of `bytes` bytes in all.
  void reserve(std::size_t count, std::size_t bytes);
  void push_back(std::string_view text);
  // `index` must be below size().
  void Set(std::size_t index, std::string_view text);

  bool operator==(const TextList&) const = default;

 private:
  std::string bytes;
  std::vector<std::uint32_t> ends;  // where each text ends in `bytes`
};

}  // namespace entity
