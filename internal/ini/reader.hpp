#pragma once

#include <expected>
#include <string_view>

#include "internal/ini/document.hpp"
#include "internal/util/error.hpp"

namespace ini {

// The document that `content` holds, read with fixed options: case-sensitive names, "=" or ":"
// between key and value, continuation lines and inline comments recognised, every line a
// comment, a section header or a key line, a repeated key overwriting the earlier one. Bytes are
// kept as they are. An error reads "<line number>: <what is wrong>"; a caller may put the source's
// name and ":" in front. Takes time linear in the size of `content`.
std::expected<Document, util::Error> Read(std::string_view content);

// What reading meets, in the order of the content.
class ReadSink {
 public:
  virtual ~ReadSink() = default;
  // A section header: the section named `name`, with the comment `comment`, takes the keys that
  // follow. Before the first header, keys go to the default section.
  virtual void Section(std::string_view name, std::string comment) = 0;
  // A key line, with the comment lines before it; its views are valid during the call.
  virtual void Key(const ini::Key& key) = 0;
};

// Reads `content` as Read does, handing each header and key to `sink` instead of building a
// document: a repeated key comes to it again.
std::expected<void, util::Error> ReadInto(std::string_view content, ReadSink& sink);

}  // namespace ini
