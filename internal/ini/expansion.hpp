#pragma once

#include <cstddef>
#include <expected>
#include <string>

#include "internal/ini/document.hpp"
#include "internal/util/error.hpp"

namespace ini {

// The most replacements one expansion makes.
inline constexpr int kMaxExpansionSteps = 99;

// The longest text an expansion may build (1 MiB).
inline constexpr std::size_t kMaxExpandedSize = std::size_t{1} << 20;

// The value of `key` with its "%(name)s" references resolved against the keys of `section`: the
// leftmost reference is found, every occurrence of it is replaced by the stored value of the key
// it names, and so on, at most 99 times, stopping early at a reference to a name that the section
// lacks (that reference and all later ones stay). Fails when a replacement would make the text
// longer than 1 MiB.
std::expected<std::string, util::Error> Expand(const Section& section, const Key& key);

}  // namespace ini
