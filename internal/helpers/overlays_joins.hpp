#pragma once

#include <cstddef>
#include <vector>

#include "internal/helpers/joined_text.hpp"
#include "internal/helpers/overlays_parser.hpp"

namespace helpers {

// A match in a JoinedText: its first and last byte.
struct Span {
  JoinedText::Node first;
  JoinedText::Node last;
};

// Every match of `pattern` (one of the five deleted ones) in `text` as it stands.
std::vector<Span> MatchesEverywhere(OverlaysPattern pattern, const JoinedText& text);

// Every match of `pattern` (one of the five deleted ones) in `text`, given that before the join
// logged at `fromJoin` the text held none but those whose deletion logged that join and the ones
// beside it: a new match then has a join logged since inside it. Marks the bytes of the matches;
// the caller deletes them all.
std::vector<Span> MatchesAcrossJoins(OverlaysPattern pattern, JoinedText& text,
                                     std::size_t fromJoin);

}  // namespace helpers
