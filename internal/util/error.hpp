#pragma once

#include <expected>
#include <string>
#include <utility>

namespace util {

// The one error type of every layer: a human-readable text and nothing else.
struct Error {
  std::string text;
};

// Shorthand for returning an error from a function that yields std::expected<T, Error>.
inline std::unexpected<Error> Fail(std::string text) {
  return std::unexpected(Error{std::move(text)});
}

}  // namespace util
