#pragma once

#include <string>
#include <string_view>

namespace util {

// `text` with every occurrence of `placeholder` replaced by `value`; a replacement is never
// searched again.
std::string ReplaceAll(std::string text, std::string_view placeholder, std::string_view value);

}  // namespace util
