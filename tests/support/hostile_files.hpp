#pragma once

// Shared by the tests and the scaling benchmark: files that are hostile by their shape, lines of
// a few bytes each that make the most bookkeeping per byte.

#include <cstddef>
#include <string>
#include <string_view>

namespace hostile_files {

// The `index`-th of the shortest distinct names made of letters and digits.
inline std::string ShortName(std::size_t index) {
  constexpr std::string_view kAlphabet =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name;
  for (++index; index > 0; index = (index - 1) / kAlphabet.size()) {
    name += kAlphabet[(index - 1) % kAlphabet.size()];
  }
  return name;
}

// `head`, then `line(i)` for i = 0, 1, ... until the text has `bytes` bytes or more, then `tail`.
template <typename Line>
std::string FileOf(const std::string& head, std::size_t bytes, Line line,
                   const std::string& tail = "") {
  std::string text = head;
  for (std::size_t i = 0; text.size() < bytes; ++i) text += line(i);
  return text + tail;
}

}  // namespace hostile_files
