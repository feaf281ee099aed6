/*
 * Builds a Document from libyaml events. Parse caps the input size, then Build pulls events and
 * feeds each one to handle until the first document ends. Scalars, aliases and closed collections
 * go to attach, which makes a node the root or appends it to pending, the children of the
 * still-open collections. Closing a collection moves its slice of pending into the document's
 * children. Along the way it checks nesting depth, anchor and tag counts, merge values and
 * duplicate keys. It also sums how many nodes aliases expand to, so that Build can reject
 * excessive aliasing at the end.
 */
#include "internal/yaml/reader.hpp"

#include <algorithm>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "internal/util/name_index.hpp"
#include "internal/util/quote.hpp"
#include "internal/yaml/event_parser.hpp"

namespace yaml {

namespace {

using util::Error;

constexpr std::uint64_t kSaturated = std::numeric_limits<std::uint64_t>::max();

// Clamps at the maximum instead of wrapping around, so a sum of alias sizes that would overflow
// still exceeds any limit.
std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
  return a > kSaturated - b ? kSaturated : a + b;
}

std::uint32_t lineOf(const yaml_event_t& event) {
  return static_cast<std::uint32_t>(event.start_mark.line + 1);
}

std::string atLine(std::size_t line) {
  return "yaml: line " + std::to_string(line) + ": ";
}

ScalarStyle styleOf(yaml_scalar_style_t style) {
  switch (style) {
    case YAML_SINGLE_QUOTED_SCALAR_STYLE:
      return ScalarStyle::singleQuoted;
    case YAML_DOUBLE_QUOTED_SCALAR_STYLE:
      return ScalarStyle::doubleQuoted;
    case YAML_LITERAL_SCALAR_STYLE:
      return ScalarStyle::literal;
    case YAML_FOLDED_SCALAR_STYLE:
      return ScalarStyle::folded;
    default:
      return ScalarStyle::plain;
  }
}

const char* text(const yaml_char_t* value) {
  return reinterpret_cast<const char*>(value);
}

}  // namespace

// Turns the events of the first document into a Document, keeping the collections that are still
// open on an explicit stack so that deep nesting cannot overflow the call stack.
class DocumentBuilder {
 public:
  explicit DocumentBuilder(std::string_view input) : parser(input) {}

  std::expected<Document, Error> Build();

 private:
  // What an anchor name refers to. complete is true once its node has been fully built, so that
  // aliases can be refused while the node is still open. size is 1 until a collection's close
  // fills in its expanded count.
  struct Anchor {
    NodeId id;
    bool complete;
    std::uint64_t size;  // nodes of its tree with aliases expanded
  };
  // A collection whose end event has not come yet. size starts at 1 for the collection itself and
  // grows by each child's expanded size.
  struct OpenCollection {
    NodeId id;
    std::size_t firstChild;  // in `pending`
    std::uint64_t size;
    Anchor* anchor;  // elements of an unordered_map keep their address
  };

  // Handles one event; true once the first document has ended.
  std::expected<bool, Error> handle(const yaml_event_t& event);
  std::expected<void, Error> addScalar(const yaml_event_t& event);
  std::expected<void, Error> openCollection(const yaml_event_t& event, NodeKind kind,
                                            const yaml_char_t* anchor, const yaml_char_t* tag);
  std::expected<void, Error> closeCollection();
  std::expected<void, Error> addAlias(const yaml_event_t& event);
  std::expected<NodeId, Error> newNode(const yaml_event_t& event, NodeKind kind,
                                       const yaml_char_t* tag);
  std::expected<void, Error> checkMapping(NodeId id);
  std::expected<void, Error> checkMergeValue(NodeId key, NodeId value);
  std::expected<void, Error> checkDuplicateKeys(NodeId id);
  std::expected<void, Error> checkAliasing() const;
  std::expected<Anchor*, Error> registerAnchor(const yaml_event_t& event, const yaml_char_t* name,
                                               NodeId id, bool complete);
  std::expected<std::uint16_t, Error> tagIndex(const yaml_event_t& event, const yaml_char_t* tag);
  void attach(NodeId id, std::uint64_t size);

  EventParser parser;
  Document document;
  std::vector<OpenCollection> open;
  std::deque<NodeId> pending;  // children of the open collections, innermost last
  std::unordered_map<std::string, Anchor> anchors;
  std::unordered_map<std::string, std::uint16_t> tags;
  // The total expanded size of every alias met, which checkAliasing compares with the document's
  // own node count.
  std::uint64_t aliasedNodes = 0;
};

std::expected<Document, Error> Parse(std::string_view input) {
  // Rejected before libyaml sees any of the input.
  if (input.size() > kMaxInputBytes) return util::Fail("yaml: the document is larger than 1 GiB");
  return DocumentBuilder(input).Build();
}

std::expected<Document, Error> DocumentBuilder::Build() {
  for (;;) {
    auto event = parser.Next();
    if (!event) return std::unexpected(event.error());
    auto done = handle(**event);
    if (!done) return std::unexpected(done.error());
    // Only the first document is read: handle reports true at its end, or at the stream's end, and
    // no further events are pulled.
    if (*done) break;
  }
  // Aliasing is judged only once the document is complete, because the limit depends on the final
  // node count.
  if (auto aliasing = checkAliasing(); !aliasing) return std::unexpected(aliasing.error());
  return std::move(document);
}

std::expected<bool, Error> DocumentBuilder::handle(const yaml_event_t& event) {
  std::expected<void, Error> result;
  switch (event.type) {
    case YAML_DOCUMENT_END_EVENT:
    case YAML_STREAM_END_EVENT:
      // A stream with no document ends here with root unset, which Root reports as none.
      return true;
    case YAML_SCALAR_EVENT:
      result = addScalar(event);
      break;
    case YAML_SEQUENCE_START_EVENT:
      result = openCollection(event, NodeKind::sequence, event.data.sequence_start.anchor,
                              event.data.sequence_start.tag);
      break;
    case YAML_MAPPING_START_EVENT:
      result = openCollection(event, NodeKind::mapping, event.data.mapping_start.anchor,
                              event.data.mapping_start.tag);
      break;
    case YAML_SEQUENCE_END_EVENT:
    case YAML_MAPPING_END_EVENT:
      result = closeCollection();
      break;
    case YAML_ALIAS_EVENT:
      result = addAlias(event);
      break;
    // Other events, such as stream and document starts, carry nothing to store.
    default:
      break;
  }
  if (!result) return std::unexpected(result.error());
  return false;
}

std::expected<NodeId, Error> DocumentBuilder::newNode(const yaml_event_t& event, NodeKind kind,
                                                      const yaml_char_t* tag) {
  // The input cap keeps these below 2^32; the check guards the arithmetic all the same.
  if (document.nodes.size() >= std::numeric_limits<NodeId>::max()) {
    return util::Fail("yaml: the document has too many nodes");
  }
  const auto id = static_cast<NodeId>(document.nodes.size());
  const auto tagAt = tagIndex(event, tag);
  if (!tagAt) return std::unexpected(tagAt.error());
  // start and length stay 0 until addScalar or closeCollection fills them in; style 0 is plain and
  // flags start empty.
  document.nodes.push_back({0, 0, lineOf(event), *tagAt, kind, 0, 0});
  return id;
}

std::expected<void, Error> DocumentBuilder::addScalar(const yaml_event_t& event) {
  const auto& scalar = event.data.scalar;
  // Keeps the offset and length of every scalar within the 32-bit fields of NodeData.
  if (document.text.size() + scalar.length > std::numeric_limits<std::uint32_t>::max()) {
    return util::Fail("yaml: the document holds too much text");
  }
  auto id = newNode(event, NodeKind::scalar, scalar.tag);
  if (!id) return std::unexpected(id.error());
  auto& data = document.nodes[*id];
  data.start = static_cast<std::uint32_t>(document.text.size());
  data.length = static_cast<std::uint32_t>(scalar.length);
  data.style = static_cast<std::uint8_t>(styleOf(scalar.style));
  document.text.append(text(scalar.value), scalar.length);
  // A scalar is complete as soon as it is read, so any later alias may refer to it.
  const auto anchor = registerAnchor(event, scalar.anchor, *id, true);
  if (!anchor) return std::unexpected(anchor.error());
  // A scalar adds one node to its parent's expanded size.
  attach(*id, 1);
  return {};
}

std::expected<void, Error> DocumentBuilder::openCollection(const yaml_event_t& event, NodeKind kind,
                                                           const yaml_char_t* anchor,
                                                           const yaml_char_t* tag) {
  if (open.size() >= kMaxDepth) {
    return util::Fail(atLine(lineOf(event)) + "collections nest deeper than " +
                      std::to_string(kMaxDepth) + " levels");
  }
  auto id = newNode(event, kind, tag);
  if (!id) return std::unexpected(id.error());
  // Registered as incomplete: aliases to it are refused until closeCollection marks it complete.
  const auto registered = registerAnchor(event, anchor, *id, false);
  if (!registered) return std::unexpected(registered.error());
  // firstChild records where this collection's children will begin in pending.
  open.push_back({*id, pending.size(), 1, *registered});
  return {};
}

std::expected<void, Error> DocumentBuilder::closeCollection() {
  const OpenCollection closing = open.back();
  open.pop_back();
  auto& data = document.nodes[closing.id];
  data.start = static_cast<std::uint32_t>(document.children.size());
  // For example, a mapping opened when pending held 3 ids and closed when it holds 7 has 4
  // children, that is 2 entries.
  data.length = static_cast<std::uint32_t>(pending.size() - closing.firstChild);
  // Moved over from the back, so that the pending children's memory goes as theirs comes: a huge
  // collection is never held twice. They arrive backwards and are turned round in place.
  while (pending.size() > closing.firstChild) {
    document.children.push_back(pending.back());
    pending.pop_back();
  }
  // The loop above copied the children last-first; reversing this range restores document order.
  std::reverse(document.children.begin() + data.start, document.children.end());
  if (data.kind == NodeKind::mapping) {
    if (auto checked = checkMapping(closing.id); !checked) return checked;
  } else {
    bool allMappings = true;
    // An empty sequence counts as all mappings, so it is accepted as a merge value.
    for (std::size_t i = 0; i < data.length && allMappings; ++i) {
      allMappings = document.data(document.child(data, i)).kind == NodeKind::mapping;
    }
    if (allMappings) data.flags |= Document::allItemsAreMappings;
  }
  // The id is compared because the same anchor name may have been defined again inside this
  // collection, re-pointing the entry to a later node. In that case this collection must not
  // overwrite the entry's size or completeness.
  if (closing.anchor != nullptr && closing.anchor->id == closing.id) {
    closing.anchor->complete = true;
    closing.anchor->size = closing.size;
  }
  // The parent gains the collection's whole expanded size, including what its aliases stand for.
  attach(closing.id, closing.size);
  return {};
}

std::expected<void, Error> DocumentBuilder::addAlias(const yaml_event_t& event) {
  const std::string name = text(event.data.alias.anchor);
  const auto found = anchors.find(name);
  if (found == anchors.end()) {
    return util::Fail(atLine(lineOf(event)) + "unknown anchor " + util::Quote(name));
  }
  // An incomplete anchor belongs to a collection that is still open around this alias; accepting
  // the alias would make the tree contain itself.
  if (!found->second.complete) {
    return util::Fail(atLine(lineOf(event)) + "alias " + util::Quote(name) +
                      " is used inside the node of its own anchor");
  }
  // Each alias counts its target's full expanded size, so nesting multiplies. Take a list anchored
  // as b holding ten aliases of an anchor of size 10: b has size 101. Ten aliases to b then add
  // 1010.
  aliasedNodes = saturatingAdd(aliasedNodes, found->second.size);
  // The alias shares the anchored node's id instead of copying its tree.
  attach(found->second.id, found->second.size);
  return {};
}

std::expected<void, Error> DocumentBuilder::checkMapping(NodeId id) {
  auto& data = document.nodes[id];
  for (std::size_t i = 0; i < data.length; i += 2) {
    const NodeId key = document.child(data, i);
    // Sets hasMergeKey on the mapping, which is what sends forEachEntry and mergeSources into its
    // merges.
    if (!document.node(key).IsMergeKey()) continue;
    data.flags |= Document::hasMergeKey;
    // The value has already closed, so its allItemsAreMappings flag is final.
    if (auto checked = checkMergeValue(key, document.child(data, i + 1)); !checked) return checked;
  }
  return checkDuplicateKeys(id);
}

std::expected<void, Error> DocumentBuilder::checkMergeValue(NodeId key, NodeId value) {
  const auto& data = document.data(value);
  if (data.kind == NodeKind::mapping) return {};
  if (data.kind == NodeKind::sequence && (data.flags & Document::allItemsAreMappings) != 0) {
    return {};
  }
  return util::Fail(atLine(document.data(key).line) +
                    "a merge key needs a mapping or a sequence of mappings as its value");
}

std::expected<void, Error> DocumentBuilder::checkDuplicateKeys(NodeId id) {
  const auto& data = document.data(id);
  auto keyAt = [&](std::uint32_t position) {
    return document.node(document.child(data, position));
  };
  // The scalar keys met so far, by their position in the mapping, and found by their value.
  std::vector<std::uint32_t> positions;
  util::NameIndex seen;
  auto valueAt = [&](std::size_t i) { return keyAt(positions[i]).Value(); };
  for (std::uint32_t i = 0; i < data.length; i += 2) {
    // Merge keys count too: two "<<" in one mapping are two entries with the same key.
    const Node key = keyAt(i);
    // Only scalar keys are compared; keys that are collections may repeat.
    if (!key.IsScalar()) continue;
    // seen looks keys up by value through valueAt, which reads each recorded key's text from the
    // document by its position.
    if (const auto earlier = seen.Find(key.Value(), positions.size(), valueAt)) {
      return util::Fail(atLine(key.Line()) + "mapping key " + util::Quote(key.Value()) +
                        " already defined at line " +
                        std::to_string(keyAt(positions[*earlier]).Line()));
    }
    positions.push_back(i);
    seen.AddLast(positions.size(), valueAt);
  }
  return {};
}

std::expected<void, Error> DocumentBuilder::checkAliasing() const {
  const std::uint64_t ownNodes = document.nodes.size();
  // At least kMinAliasedNodes are allowed, so small documents with a few aliases pass. Beyond
  // that, the alias total may reach kAliasRatio times the document's own node count.
  const std::uint64_t limit = std::max(kMinAliasedNodes, kAliasRatio * ownNodes);
  if (aliasedNodes <= limit) return {};
  return util::Fail("yaml: excessive aliasing: the aliases stand for more than " +
                    std::to_string(limit) + " nodes");
}

std::expected<DocumentBuilder::Anchor*, Error> DocumentBuilder::registerAnchor(
    const yaml_event_t& event, const yaml_char_t* name, NodeId id, bool complete) {
  if (name == nullptr) return nullptr;
  // A redefined name reuses its entry, so later aliases refer to the newest node. Only new names
  // count towards kMaxAnchors.
  const auto [found, inserted] = anchors.try_emplace(text(name));
  if (inserted && anchors.size() > kMaxAnchors) {
    return util::Fail(atLine(lineOf(event)) + "more than " + std::to_string(kMaxAnchors) +
                      " anchors");
  }
  found->second = {id, complete, 1};
  return &found->second;
}

std::expected<std::uint16_t, Error> DocumentBuilder::tagIndex(const yaml_event_t& event,
                                                              const yaml_char_t* tag) {
  // Index 0 is the empty string that document.tags starts with, meaning no tag.
  if (tag == nullptr) return 0;
  // Each distinct tag string is stored once; a new one gets the next free slot in document.tags.
  const auto [found, inserted] =
      tags.emplace(text(tag), static_cast<std::uint16_t>(document.tags.size()));
  if (!inserted) return found->second;
  if (tags.size() > kMaxTags) {
    return util::Fail(atLine(lineOf(event)) + "more than " + std::to_string(kMaxTags) + " tags");
  }
  document.tags.emplace_back(text(tag));
  return found->second;
}

void DocumentBuilder::attach(NodeId id, std::uint64_t size) {
  // With no collection open, the node is the top of the document.
  if (open.empty()) {
    document.root = id;
    return;
  }
  pending.push_back(id);
  // Only the innermost open collection grows here; outer ones gain this size when it closes and is
  // attached to them.
  open.back().size = saturatingAdd(open.back().size, size);
}

}  // namespace yaml
