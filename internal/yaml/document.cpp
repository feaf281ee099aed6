/*
 * Implements reading a Document through Node, which is a document pointer plus an id; each
 * accessor reads that node's packed NodeData. Scalar values are slices of the shared text, and
 * collection children are slices of the shared children array. Get and Entries both go through
 * forEachEntry, which walks a mapping's own entries and then the mappings that its merge keys
 * name, as expanded by mergeSources. Describe and its helpers turn a node into a short phrase for
 * error messages.
 */
#include "internal/yaml/document.hpp"

#include <unordered_set>

#include "internal/util/quote.hpp"
#include "internal/util/utf8.hpp"
#include "internal/yaml/resolve.hpp"

namespace yaml {

namespace {

constexpr std::size_t kDescribedRunes = 40;

// The value in double quotes, cut after kDescribedRunes characters so that errors stay readable.
std::string shortQuote(std::string_view value) {
  std::size_t end = 0;
  // Advances by each decoded character's width, so the cut counts characters rather than bytes. A
  // 50-character ASCII value keeps its first 40 and gains "...".
  for (std::size_t runes = 0; end < value.size() && runes < kDescribedRunes; ++runes) {
    end += util::DecodeRune(value, end).width;
  }
  if (end == value.size()) return util::Quote(value);
  return util::Quote(value.substr(0, end)) + "...";
}

// "tag:yaml.org,2002:binary" as "!!binary"; other tags as they are.
std::string shortTag(std::string_view tag) {
  constexpr std::string_view kCorePrefix = "tag:yaml.org,2002:";
  if (tag.starts_with(kCorePrefix)) return "!!" + std::string(tag.substr(kCorePrefix.size()));
  return std::string(tag);
}

std::string scalarKind(const Node& node) {
  const std::string_view tag = node.Tag();
  // A non-specific "!" tag is treated like no tag here, so it falls through to the style.
  if (!tag.empty() && tag != "!") return shortTag(tag);
  switch (node.Style()) {
    case ScalarStyle::plain:
      // Only untagged plain scalars are named by what they resolve to, such as `number` for "1". A
      // plain scalar tagged "!" is just text.
      return tag.empty() ? std::string(PlainKindName(ResolvePlain(node.Value()))) : "text";
    case ScalarStyle::singleQuoted:
    case ScalarStyle::doubleQuoted:
      return "quoted text";
    default:
      return "block text";
  }
}

}  // namespace

NodeKind Node::Kind() const {
  return document->data(id).kind;
}

std::size_t Node::Line() const {
  return document->data(id).line;
}

std::string_view Node::Value() const {
  const auto& data = document->data(id);
  if (data.kind != NodeKind::scalar) return {};
  return std::string_view(document->text).substr(data.start, data.length);
}

ScalarStyle Node::Style() const {
  return static_cast<ScalarStyle>(document->data(id).style);
}

std::string_view Node::Tag() const {
  return document->tags[document->data(id).tag];
}

bool Node::IsNull() const {
  if (!IsScalar()) return false;
  // An untagged scalar is null only when written plain, so a quoted "null" stays text.
  if (Tag().empty()) return Style() == ScalarStyle::plain && IsNullWord(Value());
  return Tag() == kNullTag;
}

bool Node::IsMergeKey() const {
  if (!IsScalar()) return false;
  if (Tag().empty()) return Style() == ScalarStyle::plain && Value() == "<<";
  return Tag() == kMergeTag;
}

std::size_t Node::Size() const {
  const auto& data = document->data(id);
  return data.kind == NodeKind::sequence ? data.length : 0;
}

Node Node::Item(std::size_t index) const {
  return document->node(document->child(document->data(id), index));
}

template <typename Visit>
void Node::forEachEntry(Visit visit) const {
  if (!IsMapping()) return;
  // Depth-first over merge sources with an explicit stack. visited keeps a mapping that is reached
  // twice, or that merges itself through an alias, from being walked again.
  std::vector<NodeId> pending{id};
  std::unordered_set<NodeId> visited{id};
  while (!pending.empty()) {
    const NodeId mapping = pending.back();
    pending.pop_back();
    const auto& data = document->data(mapping);
    for (std::size_t i = 0; i < data.length; i += 2) {
      const Node entryKey = document->node(document->child(data, i));
      if (entryKey.IsMergeKey()) continue;
      if (!visit(entryKey, document->node(document->child(data, i + 1)))) return;
    }
    if ((data.flags & Document::hasMergeKey) == 0) continue;
    const std::vector<NodeId> sources = document->mergeSources(mapping);
    // Pushed in reverse so that the first source is popped first, keeping the merge order.
    for (auto source = sources.rbegin(); source != sources.rend(); ++source) {
      if (visited.insert(*source).second) pending.push_back(*source);
    }
  }
}

std::optional<Node> Node::Get(std::string_view key) const {
  std::optional<Node> found;
  forEachEntry([&](const Node& entryKey, const Node& value) {
    // Returning !found stops the walk at the first match, so the mapping's own entry wins over
    // merged ones. Keys that are not scalars never match.
    if (entryKey.IsScalar() && entryKey.Value() == key) found = value;
    return !found;
  });
  return found;
}

std::vector<std::pair<Node, Node>> Node::Entries() const {
  std::vector<std::pair<Node, Node>> entries;
  std::unordered_set<std::string_view> seenKeys;
  forEachEntry([&](const Node& entryKey, const Node& value) {
    // A merged entry whose scalar key was already produced is dropped, so earlier entries override
    // later ones. Keys that are not scalars are never deduplicated.
    if (!entryKey.IsScalar() || seenKeys.insert(entryKey.Value()).second) {
      entries.emplace_back(entryKey, value);
    }
    return true;
  });
  return entries;
}

std::string Describe(const Node& node) {
  switch (node.Kind()) {
    case NodeKind::mapping:
      return "a mapping";
    case NodeKind::sequence:
      return "a sequence";
    case NodeKind::scalar:
      break;
  }
  // Null is checked before the kind, so "~" is described as null and not as a quoted value.
  if (node.IsNull()) return "null";
  return scalarKind(node) + " " + shortQuote(node.Value());
}

std::optional<Node> Document::Root() const {
  if (!root) return std::nullopt;
  return node(*root);
}

std::vector<NodeId> Document::mergeSources(NodeId mapping) const {
  std::vector<NodeId> sources;
  const auto& mappingData = data(mapping);
  for (std::size_t i = 0; i < mappingData.length; i += 2) {
    // A mapping value becomes one source, and a sequence value contributes its items in order, so
    // `<<: [*a, *b]` yields a, then b.
    if (!node(child(mappingData, i)).IsMergeKey()) continue;
    const NodeId value = child(mappingData, i + 1);
    const auto& valueData = data(value);
    if (valueData.kind == NodeKind::mapping) {
      sources.push_back(value);
      continue;
    }
    // The reader has made sure that a merged sequence holds only mappings.
    for (std::size_t j = 0; j < valueData.length; ++j) sources.push_back(child(valueData, j));
  }
  return sources;
}

}  // namespace yaml
