#pragma once

#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace yaml {

// Writes a document of top-level keys that hold lists, in one canonical block form: each key at
// the start of its line and followed by a colon; each item on a line of its own, four blanks, a
// hyphen, one blank and the item; an empty list as " []" after the colon; no folding, no comments.
class Writer {
 public:
  // Appends `key` with a list of texts (a range of what converts to std::string_view), each
  // written as TextItem gives it.
  template <typename Texts>
  void TextList(std::string_view key, const Texts& items) {
    keyLine(key, std::empty(items));
    for (const auto& item : items) textItem(item);
  }
  void TextList(std::string_view key, std::span<const std::string> items) {
    TextList<std::span<const std::string>>(key, items);
  }
  // Appends `key` with a list of flags, each written true or false.
  void FlagList(std::string_view key, const std::vector<bool>& items);
  const std::string& Text() const { return out; }

 private:
  // The key and its colon; " []" and the line feed for an empty list, else the line feed.
  void keyLine(std::string_view key, bool empty);
  void textItem(std::string_view text);

  std::string out;
};

// What follows "- " on an item line four blanks in, through the last line feed: the text bare,
// in single or double quotes, as a literal block whose lines stand six blanks in, or as its Base64
// tagged !!binary when it is not valid UTF-8. Reads back as the same text.
std::string TextItem(std::string_view text);

// The text on one line: bare, in single or double quotes, or as !!binary with its Base64 when it
// is not valid UTF-8. Reads back as the same text.
std::string InlineText(std::string_view text);

}  // namespace yaml
