#pragma once

// Shared by the tests and the fuzz target of the overlays parser.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "internal/entity/overlays.hpp"
#include "internal/helpers/overlays_parser.hpp"

namespace testing_support {

namespace overlays_oracle {

// `text` without the bytes of `matches`; what stood on either side of a match is joined.
inline std::string withoutMatches(std::string_view text,
                                  const std::vector<helpers::Match>& matches) {
  std::string rest;
  std::size_t kept = 0;
  for (const helpers::Match& match : matches) {
    rest.append(text.substr(kept, match.position - kept));
    kept = match.position + match.length;
  }
  rest.append(text.substr(kept));
  return rest;
}

// Deletes every match of `pattern` from `working`, again while the deletion joins new ones, and
// puts the text of the last one into `last`. Tells whether it deleted anything.
inline bool deleteAll(helpers::OverlaysPattern pattern, std::string& working, std::string& last) {
  bool deleted = false;
  for (auto matches = helpers::FindAll(pattern, working); !matches.empty();
       matches = helpers::FindAll(pattern, working)) {
    last = working.substr(matches.back().position, matches.back().length);
    working = withoutMatches(working, matches);
    deleted = true;
  }
  return deleted;
}

}  // namespace overlays_oracle

// The overlays parser in its plainest form, the reference for the linear one: every deletion
// rescans the whole line, so a line of nested joins costs time quadratic in its length.
inline entity::Overlays ParseOverlaysByRescanning(std::string_view overlays) {
  using helpers::OverlaysPattern;
  entity::Overlays record;
  const std::pair<OverlaysPattern, std::string*> steps[] = {
      {OverlaysPattern::maximumFrequency, &record.MaximumFrequency},
      {OverlaysPattern::throttlingProfile, &record.ThrottlingProfile},
      {OverlaysPattern::i2c1FastMode, &record.I2CFastMode[0]},
      {OverlaysPattern::i2c2FastMode, &record.I2CFastMode[1]},
      {OverlaysPattern::i2c3FastMode, &record.I2CFastMode[2]},
  };
  std::string working(overlays);
  for (bool deleted = true; deleted;) {
    deleted = false;
    for (const auto& [pattern, field] : steps) {
      deleted |= overlays_oracle::deleteAll(pattern, working, *field);
    }
  }
  for (const helpers::Match& match : helpers::FindAll(OverlaysPattern::interfaces, working)) {
    record.Interfaces.emplace_back(working.substr(match.position, match.length));
  }
  return record;
}

}  // namespace testing_support
