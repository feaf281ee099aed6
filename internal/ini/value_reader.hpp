#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "internal/ini/lines.hpp"
#include "internal/util/error.hpp"

namespace ini {

// A value as read, with the comment that stood behind it on its line (from the marker on).
struct ValueRead {
  std::string value;
  std::string inlineComment;
  bool cut = false;  // a plain value that ended where `inlineComment` began
};

// Reads the value of the key on `keyLine`, where `rest` is the text behind the separator. A
// value quoted over several lines or continued by a backslash takes its further lines from
// `lines`.
std::expected<ValueRead, util::Error> ReadValue(std::string_view rest, const Line& keyLine,
                                                LineCursor& lines);

}  // namespace ini
