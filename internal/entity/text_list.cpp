/*
 * Stores texts back to back in one string, each ending at an offset in ends, so indexing and Set
 * only compute slices.
 */
#include "internal/entity/text_list.hpp"

namespace entity {

TextList::TextList(std::initializer_list<std::string_view> texts) {
  for (const std::string_view text : texts) push_back(text);
}

TextList::TextList(std::span<const std::string> texts) {
  for (const std::string& text : texts) push_back(text);
}

std::string_view TextList::operator[](std::size_t index) const {
  // Text i runs from the previous end: {"ab","c"} is "abc" with ends {2,3}, so [1] is "c".
  const std::size_t start = index == 0 ? 0 : ends[index - 1];
  return std::string_view(bytes).substr(start, ends[index] - start);
}

void TextList::reserve(std::size_t count, std::size_t moreBytes) {
  ends.reserve(ends.size() + count);
  bytes.reserve(bytes.size() + moreBytes);
}

void TextList::push_back(std::string_view text) {
  bytes += text;
  ends.push_back(static_cast<std::uint32_t>(bytes.size()));
}

void TextList::Set(std::size_t index, std::string_view text) {
  const std::size_t start = index == 0 ? 0 : ends[index - 1];
  const std::size_t oldSize = ends[index] - start;
  bytes.replace(start, oldSize, text);
  // Every later text moves by the change in size: Set(0,"xyz") there gives "xyzc" and ends {3,4}.
  for (std::size_t i = index; i < ends.size(); ++i) {
    ends[i] = static_cast<std::uint32_t>(ends[i] - oldSize + text.size());
  }
}

}  // namespace entity
