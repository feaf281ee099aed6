// Where a deletion can make a new match. Every pattern deleted from the overlays line is made of
// bytes other than white space, and none of its literal parts ("GHz", "profile-ver", the I2C
// tokens) can overlap itself. So a match that has no join inside it stood as it is before the
// joins, and was a match then too; a new one has a join inside. For \d+GHz the join even lies
// within or just before the "GHz": with joins between digits only, the digits right of the last
// such join and the "GHz" stood together before, and were a match then. For profile-ver\S+ the
// join lies within the "profile-ver", since its tail can only shrink: whatever follows it in its
// token was followed by something before.
#include "internal/helpers/overlays_joins.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "internal/helpers/overlays_patterns.hpp"
#include "internal/util/ascii.hpp"

namespace helpers {

namespace {

using Node = JoinedText::Node;
using overlays::IsSpace;

// Room for the longest literal on either side of a join.
constexpr std::size_t kMaxLiteral = 16;
static_assert(overlays::kProfilePrefix.size() <= kMaxLiteral);
static_assert(std::ranges::all_of(overlays::kI2CFastModeTokens, [](std::string_view token) {
  return token.size() <= kMaxLiteral;
}));

Node advance(const JoinedText& text, Node node, std::size_t steps) {
  for (; steps > 0; --steps) node = text.Next(node);
  return node;
}

// The first byte of the occurrence of `literal` that has bytes on both sides of the join after
// `left`; a literal that cannot overlap itself has at most one there.
std::optional<Node> literalAcross(const JoinedText& text, Node left, std::string_view literal) {
  const std::size_t reach = literal.size() - 1;
  std::array<char, 2 * kMaxLiteral> bytes{};
  std::array<Node, 2 * kMaxLiteral> nodes{};
  std::size_t before = 0;
  for (Node node = left; before < reach && text.IsByte(node); node = text.Prev(node)) ++before;
  std::size_t size = 0;
  Node node = left;
  for (std::size_t i = 1; i < before; ++i) node = text.Prev(node);
  for (; size < before + reach && text.IsByte(node); node = text.Next(node)) {
    bytes[size] = text.At(node);
    nodes[size++] = node;
  }
  const std::string_view window(bytes.data(), size);
  for (std::size_t start = 0; start < before && start + literal.size() <= size; ++start) {
    if (window.substr(start, literal.size()) == literal) return nodes[start];
  }
  return std::nullopt;
}

bool literalAt(const JoinedText& text, Node node, std::string_view literal) {
  for (const char c : literal) {
    if (!text.IsByte(node) || text.At(node) != c) return false;
    node = text.Next(node);
  }
  return true;
}

// Marks the bytes of `span` as found, so that another join inside it does not find it again.
Span marked(JoinedText& text, Span span) {
  for (Node node = span.first; node != span.last; node = text.Next(node)) text.Mark(node);
  text.Mark(span.last);
  return span;
}

// \d+GHz with the join inside its "GHz" or just before it.
std::optional<Span> frequencyAcross(JoinedText& text, Node left) {
  auto g = literalAcross(text, left, overlays::kGigahertz);
  if (!g && text.IsByte(left) && util::IsAsciiDigit(text.At(left)) &&
      literalAt(text, text.Next(left), overlays::kGigahertz)) {
    g = text.Next(left);
  }
  if (!g || text.IsMarked(*g)) return std::nullopt;
  Node first = *g;
  for (Node node = text.Prev(*g); text.IsByte(node) && util::IsAsciiDigit(text.At(node));
       node = text.Prev(node)) {
    first = node;
  }
  if (first == *g) return std::nullopt;
  return marked(text, {first, advance(text, *g, overlays::kGigahertz.size() - 1)});
}

std::optional<Span> literalSpanAcross(JoinedText& text, Node left, std::string_view literal) {
  const auto first = literalAcross(text, left, literal);
  if (!first || text.IsMarked(*first)) return std::nullopt;
  return marked(text, {*first, advance(text, *first, literal.size() - 1)});
}

// A start-of-match mark: the profile's match runs to the end of its token, over any later start.
constexpr std::uint8_t kProfileStart = 2;

// The last byte of the token that `node` is in.
Node tokenEnd(const JoinedText& text, Node node) {
  for (Node next = text.Next(node); text.IsByte(next) && !IsSpace(text.At(next));
       next = text.Next(next)) {
    node = next;
  }
  return node;
}

// Marks a new "profile-ver" after `left` that has more of its token after it, and the rest of
// that token. Two in one token make one match, from the first: a mark met on the way is a later
// start, which stops being one.
void markProfileAcross(JoinedText& text, Node left, std::vector<Node>& starts) {
  const auto first = literalAcross(text, left, overlays::kProfilePrefix);
  if (!first || text.IsMarked(*first)) return;
  const Node tail = advance(text, *first, overlays::kProfilePrefix.size());
  if (!text.IsByte(tail) || IsSpace(text.At(tail))) return;
  text.Mark(*first, kProfileStart);
  starts.push_back(*first);
  for (Node node = text.Next(*first); text.IsByte(node) && !IsSpace(text.At(node));
       node = text.Next(node)) {
    if (text.IsMarked(node)) {
      text.Mark(node);
      return;
    }
    text.Mark(node);
  }
}

std::vector<Span> profilesAcross(JoinedText& text, const std::vector<Node>& lefts) {
  std::vector<Node> starts;
  for (const Node left : lefts) markProfileAcross(text, left, starts);
  std::vector<Span> spans;
  for (const Node start : starts) {
    if (text.MarkOf(start) == kProfileStart) spans.push_back({start, tokenEnd(text, start)});
  }
  return spans;
}

}  // namespace

std::vector<Span> MatchesEverywhere(OverlaysPattern pattern, const JoinedText& text) {
  std::vector<JoinedText::Run> runs;
  const std::string current = text.Current(runs);
  std::vector<Span> spans;
  std::size_t run = 0;
  // The matches come in order, so the run of each position is at or after the one before.
  auto nodeAt = [&](std::size_t position) {
    while (run + 1 < runs.size() && runs[run + 1].position <= position) ++run;
    return static_cast<Node>(runs[run].first + (position - runs[run].position));
  };
  for (const Match& match : FindAll(pattern, current)) {
    const Node first = nodeAt(match.position);
    spans.push_back({first, nodeAt(match.position + match.length - 1)});
  }
  return spans;
}

std::vector<Span> MatchesAcrossJoins(OverlaysPattern pattern, JoinedText& text,
                                     std::size_t fromJoin) {
  // A join whose left byte has been deleted since lies where the join of that deletion lies; a
  // join at the head has nothing before it to join.
  std::vector<Node> lefts;
  for (std::size_t i = fromJoin; i < text.Joins().size(); ++i) {
    const Node left = text.Joins()[i];
    if (text.IsByte(left) && !text.IsMarked(left)) lefts.push_back(left);
  }
  if (pattern == OverlaysPattern::throttlingProfile) return profilesAcross(text, lefts);
  std::vector<Span> spans;
  for (const Node left : lefts) {
    const auto span = pattern == OverlaysPattern::maximumFrequency
                          ? frequencyAcross(text, left)
                          : literalSpanAcross(text, left, Notation(pattern));
    if (span) spans.push_back(*span);
  }
  return spans;
}

}  // namespace helpers
