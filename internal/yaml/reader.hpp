#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>

#include "internal/util/error.hpp"
#include "internal/yaml/document.hpp"

namespace yaml {

// Inputs above this size are refused, which keeps every offset and count in 32 bits.
inline constexpr std::size_t kMaxInputBytes = std::size_t{1} << 30;
// Collections may nest this deep; libyaml's scanner slows down quadratically with flow depth.
inline constexpr std::size_t kMaxDepth = 1000;
// Aliases may stand for at most max(kMinAliasedNodes, kAliasRatio × the document's own nodes)
// nodes in all, counted as if every alias were replaced by a copy of its node.
inline constexpr std::uint64_t kMinAliasedNodes = 10'000;
inline constexpr std::uint64_t kAliasRatio = 100;
// A document may name at most this many distinct anchors and tags; each costs a table entry,
// which a hostile document could otherwise make for every few bytes.
inline constexpr std::size_t kMaxAnchors = 10'000;
inline constexpr std::size_t kMaxTags = 1'000;

// Reads the first document of `input` with libyaml's event parser (YAML 1.1). Aliases share the
// node they refer to, and merge keys are applied by Node::Get and Node::Entries, so memory and
// time follow the input's size. Fails with the line of the problem on malformed YAML, an unknown
// anchor, an alias inside the node of its own anchor, two equal scalar keys in one mapping (two
// merge keys included), a merge key whose value is not a mapping or a sequence of mappings,
// nesting deeper than kMaxDepth, more than kMaxAnchors anchors or kMaxTags tags, and excessive
// aliasing ("billion laughs"). Later documents are not read.
std::expected<Document, util::Error> Parse(std::string_view input);

}  // namespace yaml
