// Any line parses, to the record that the plain parser that rescans the whole line gives;
// composing it, parsing that and composing again changes nothing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/check.hpp"
#include "internal/helpers/overlays_parser.hpp"
#include "tests/support/overlays_oracle.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using fuzzing::Require;
  const auto first = helpers::ParseOverlays(fuzzing::Text(data, size));
  Require(first.has_value(), "every line parses");
  Require(*first == testing_support::ParseOverlaysByRescanning(fuzzing::Text(data, size)),
          "the linear parser gives what rescanning gives", fuzzing::Text(data, size));
  const std::string composed = first->String();
  const auto second = helpers::ParseOverlays(composed);
  Require(second.has_value(), "every line parses", composed);
  Require(*second == *first, "a composed line parses to the record it came from", composed);
  Require(second->String() == composed, "a composed line composes again unchanged", composed);
  return 0;
}
