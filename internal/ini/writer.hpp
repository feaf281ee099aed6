#pragma once

#include <expected>
#include <string>

#include "internal/ini/document.hpp"
#include "internal/util/error.hpp"

namespace ini {

// The text of the whole document: sections in order, the default one first and without a header,
// each key as its comment lines and one line `name=value`, one empty line between sections, line
// feeds only. Each name and value keeps the form that the writing rules name for it where that
// form reads back as the same text, else takes another form that does. Fails with a Russian
// message, and gives no text, when some name or value has no such form or the text would not
// read back to the same sections, keys and values.
std::expected<std::string, util::Error> Write(const Document& document);

}  // namespace ini
