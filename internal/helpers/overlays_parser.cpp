#include "internal/helpers/overlays_parser.hpp"

#include <limits>
#include <optional>
#include <string>

#include "internal/helpers/joined_text.hpp"
#include "internal/helpers/overlays_joins.hpp"

namespace helpers {

namespace {

// One pattern whose matches are deleted from the line, and what it has seen of the text so far.
struct Step {
  OverlaysPattern pattern;
  std::string* field;  // takes the text of the last match deleted
  bool scanned = false;
  std::size_t seenJoins = 0;  // the text held no match before the join logged here
  std::optional<Span> last{};
};

// Deletes every match of the step's pattern, again while the deletion joins new ones; the last
// match of the last deletion is kept. Tells whether it deleted anything. Only the first search
// reads the whole text: after it, a new match can only lie across a join.
bool deleteAll(Step& step, JoinedText& text) {
  bool deleted = false;
  for (;;) {
    const std::size_t fromJoin = step.seenJoins;
    step.seenJoins = text.Joins().size();
    const std::vector<Span> spans = step.scanned ? MatchesAcrossJoins(step.pattern, text, fromJoin)
                                                 : MatchesEverywhere(step.pattern, text);
    step.scanned = true;
    if (spans.empty()) return deleted;
    deleted = true;
    step.last = spans.front();
    for (const Span& span : spans) {
      if (span.first > step.last->first) step.last = span;  // nodes run in the line's order
      text.Delete(span.first, span.last);
    }
  }
}

}  // namespace

std::expected<entity::Overlays, util::Error> ParseOverlays(std::string_view overlays) {
  if (overlays.size() >= std::numeric_limits<JoinedText::Node>::max() - 2) {
    return util::Fail("the overlays line is longer than 4 GiB");
  }
  entity::Overlays record;
  Step steps[] = {
      {OverlaysPattern::maximumFrequency, &record.MaximumFrequency},
      {OverlaysPattern::throttlingProfile, &record.ThrottlingProfile},
      {OverlaysPattern::i2c1FastMode, &record.I2CFastMode[0]},
      {OverlaysPattern::i2c2FastMode, &record.I2CFastMode[1]},
      {OverlaysPattern::i2c3FastMode, &record.I2CFastMode[2]},
  };
  JoinedText text(overlays);
  // A deletion joins what stood on either side of it, which can make a new token of an earlier
  // kind ("1GH" and "z" around "i2c1-fast-mode"). The steps repeat until no token of theirs is
  // left, so that the interfaces hold none and the composed line parses back to this record.
  for (bool deleted = true; deleted;) {
    deleted = false;
    for (Step& step : steps) deleted |= deleteAll(step, text);
  }
  for (const Step& step : steps) {
    if (step.last) *step.field = text.Piece(step.last->first, step.last->last);
  }
  std::vector<JoinedText::Run> runs;
  const std::string rest = text.Current(runs);
  for (const Match& match : FindAll(OverlaysPattern::interfaces, rest)) {
    record.Interfaces.emplace_back(rest.substr(match.position, match.length));
  }
  return record;
}

}  // namespace helpers
