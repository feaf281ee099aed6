#include "internal/ini/expansion.hpp"

#include <optional>
#include <string_view>

#include "internal/util/quote.hpp"
#include "internal/util/replace_all.hpp"

namespace ini {

namespace {

// A reference "%(name)s" found in a text.
struct Reference {
  std::string_view text;  // the whole "%(name)s"
  std::string_view name;
};

// The leftmost reference in `text`. A candidate "%(" fails only at the first ")" behind it, and
// so does every candidate before that ")", so the search goes on behind it: linear time.
std::optional<Reference> findReference(std::string_view text) {
  std::size_t from = 0;
  for (;;) {
    const std::size_t open = text.find("%(", from);
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t close = text.find(')', open + 2);
    if (close == std::string_view::npos) return std::nullopt;
    if (close > open + 2 && close + 1 < text.size() && text[close + 1] == 's') {
      return Reference{text.substr(open, close + 2 - open),
                       text.substr(open + 2, close - open - 2)};
    }
    from = close + 1;
  }
}

std::size_t countOccurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

// The size of `text` once each of `count` occurrences of `from` becomes `to`, or nothing when it
// would pass the limit.
std::optional<std::size_t> replacedSize(std::size_t size, std::size_t count, std::size_t from,
                                        std::size_t to) {
  if (to <= from) {
    const std::size_t shrunk = size - count * (from - to);
    return shrunk <= kMaxExpandedSize ? std::optional(shrunk) : std::nullopt;
  }
  const std::size_t growth = to - from;
  if (size > kMaxExpandedSize || count > (kMaxExpandedSize - size) / growth) return std::nullopt;
  return size + count * growth;
}

}  // namespace

std::expected<std::string, util::Error> Expand(const Section& section, const Key& key) {
  std::string text(key.value);
  if (text.find('%') == std::string::npos) return text;
  for (int step = 0; step < kMaxExpansionSteps; ++step) {
    const auto reference = findReference(text);
    if (!reference) break;
    const auto named = section.Find(reference->name);
    if (!named) break;
    const std::size_t count = countOccurrences(text, reference->text);
    if (!replacedSize(text.size(), count, reference->text.size(), named->value.size())) {
      return util::Fail("expanding the value of key " + util::Quote(key.name) +
                        ": the result would exceed " + std::to_string(kMaxExpandedSize) + " bytes");
    }
    text = util::ReplaceAll(text, reference->text, named->value);
  }
  return text;
}

}  // namespace ini
