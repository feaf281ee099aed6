#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "internal/cmdline/command.hpp"

namespace cmdline {

// The edit distance between `a` and `b`: insertions, deletions and substitutions of one byte.
std::size_t EditDistance(std::string_view a, std::string_view b);

// The listed children of `parent` (help excepted) that `typed` may have meant, in registration
// order: those within edit distance 2 and those whose name begins with it, case ignored.
std::vector<std::string> SuggestionsFor(const Command& parent, std::string_view typed);

}  // namespace cmdline
