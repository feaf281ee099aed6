#pragma once

#include <cstddef>
#include <expected>
#include <string_view>
#include <vector>

#include "internal/entity/overlays.hpp"
#include "internal/util/error.hpp"

namespace helpers {

// The six token patterns of the overlays line.
enum class OverlaysPattern {
  maximumFrequency,   // \d+GHz
  throttlingProfile,  // profile-ver\S+
  i2c1FastMode,       // i2c1-fast-mode
  i2c2FastMode,       // i2c2-fast-mode
  i2c3FastMode,       // i2c3-fast-mode
  interfaces,         // \S+
};
// The I2C patterns follow each other, one for each bus, bus 1 first.
static_assert(static_cast<std::size_t>(OverlaysPattern::i2c3FastMode) -
                      static_cast<std::size_t>(OverlaysPattern::i2c1FastMode) + 1 ==
                  entity::kI2CBuses,
              "one pattern for each I2C bus");

// A pattern in the Perl-style notation that it stands for (\S: any byte but blank, tab, line
// feed, form feed and carriage return).
std::string_view Notation(OverlaysPattern pattern);

// One match: where it starts in the searched text and how many bytes it takes.
struct Match {
  std::size_t position;
  std::size_t length;
  bool operator==(const Match&) const = default;
};

// Every match of `pattern` in `text`, searching left to right for the leftmost, longest-by-greed
// match and going on right behind it, as a regular-expression search for all matches does.
std::vector<Match> FindAll(OverlaysPattern pattern, std::string_view text);

// The record for an overlays line; composing it gives a line that parses back to the same
// record. Every line is accepted (fails only beyond 4 GiB, which no file read here can hold), in
// time linear in its length.
std::expected<entity::Overlays, util::Error> ParseOverlays(std::string_view overlays);

}  // namespace helpers
