#include "internal/util/replace_all.hpp"

namespace util {

// The result is built anew: replacing in place would move the rest of the text at every
// occurrence, which is quadratic in a long text with many of them.
std::string ReplaceAll(std::string_view text, std::string_view placeholder,
                       std::string_view value) {
  if (placeholder.empty()) return std::string(text);
  std::string result;
  std::size_t start = 0;
  for (std::size_t at = text.find(placeholder); at != std::string_view::npos;
       at = text.find(placeholder, start)) {
    result.append(text.substr(start, at - start));
    result.append(value);
    start = at + placeholder.size();
  }
  result.append(text.substr(start));
  return result;
}

}  // namespace util
