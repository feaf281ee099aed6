#include "internal/util/system_error.hpp"

#include <cstring>

namespace util {

Error SystemError(std::string_view operation, std::string_view path, int errnoValue) {
  std::string reason = std::strerror(errnoValue);
  // Lower case reads better in the middle of a longer message.
  if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] += 'a' - 'A';
  std::string text(operation);
  text += ' ';
  text += path;
  text += ": ";
  text += reason;
  return Error{std::move(text)};
}

}  // namespace util
