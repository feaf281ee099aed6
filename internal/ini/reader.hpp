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

}  // namespace ini
