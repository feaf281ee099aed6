#pragma once

#include <expected>
#include <string>

#include "internal/ini/document.hpp"

namespace ini {

// What keeps a document from being written.
struct WriteError {
  enum class Kind {
    name,      // no form carries the name of `key`
    value,     // no form carries the value of `key`
    rereading  // the text would not read back to the same sections, keys and values
  };
  Kind kind;
  std::string key;      // the key's name; empty for `rereading`
  std::string section;  // the name of the key's section; empty for `rereading`

  bool operator==(const WriteError&) const = default;
};

// The text of the whole document: sections in order, the default one first and without a header,
// each key as its comment lines and one line `name=value`, one empty line between sections, line
// feeds only. A key whose value reading cut at an inline comment, and that has not been set since,
// is written as the line it was read from where that reads back the same. Each other name and
// value takes its preferred form (PreferredNameForm, PreferredValueForm) where that form reads
// back as the same text, else another form that does.
// Gives no text, and says why, when some name or value has no such form or the text would not read
// back to the same sections, keys and values.
std::expected<std::string, WriteError> Write(const Document& document);

}  // namespace ini
