#pragma once

#include <string>
#include <string_view>

namespace util {

// `text` with every occurrence of `placeholder` replaced by `value`, found from left to right
// without overlaps; a replacement is never searched again, and an empty placeholder changes
// nothing. Takes time linear in the sizes of `text` and the result.
std::string ReplaceAll(std::string_view text, std::string_view placeholder, std::string_view value);

}  // namespace util
