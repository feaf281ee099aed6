#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace yaml {

// What a node is; an alias is never a node of its own.
enum class NodeKind : std::uint8_t { scalar, sequence, mapping };
// How a scalar was written: bare, in single or double quotes, or as a literal or folded block.
enum class ScalarStyle : std::uint8_t { plain, singleQuoted, doubleQuoted, literal, folded };

// The core tags as libyaml resolves their "!!" handle.
inline constexpr std::string_view kNullTag = "tag:yaml.org,2002:null";
inline constexpr std::string_view kBoolTag = "tag:yaml.org,2002:bool";
inline constexpr std::string_view kStrTag = "tag:yaml.org,2002:str";
inline constexpr std::string_view kBinaryTag = "tag:yaml.org,2002:binary";
inline constexpr std::string_view kMergeTag = "tag:yaml.org,2002:merge";

// A node's number within its Document.
using NodeId = std::uint32_t;

class Document;

// A read-only view of one node of a Document; an alias shows as the node it refers to.
class Node {
 public:
  NodeKind Kind() const;
  bool IsScalar() const { return Kind() == NodeKind::scalar; }
  bool IsSequence() const { return Kind() == NodeKind::sequence; }
  bool IsMapping() const { return Kind() == NodeKind::mapping; }
  // The line (from 1) where the node starts.
  std::size_t Line() const;
  // A scalar's value with quotes removed, escapes resolved and lines joined; empty otherwise.
  std::string_view Value() const;
  // A scalar's style; plain for collections.
  ScalarStyle Style() const;
  // The explicit tag as resolved by its handle ("tag:yaml.org,2002:binary", "!", "!local"),
  // empty when the node has none.
  std::string_view Tag() const;
  // True for a null scalar: a plain untagged "", "~", "null", "Null" or "NULL", or one tagged
  // !!null.
  bool IsNull() const;
  // True for a scalar that is a merge key: a plain untagged "<<", or one tagged !!merge.
  bool IsMergeKey() const;

  // The number of items of a sequence; 0 for other nodes.
  std::size_t Size() const;
  // Item `index` (below Size()) of a sequence.
  Node Item(std::size_t index) const;

  // For a mapping: the value of the entry whose scalar key equals `key`, looked up first among
  // the mapping's own entries, then in the mappings it merges, in order; none when absent.
  std::optional<Node> Get(std::string_view key) const;
  // For a mapping: its entries after merge keys are applied: its own entries in order (merge keys
  // left out), then the entries that it merges and does not override.
  std::vector<std::pair<Node, Node>> Entries() const;

  bool operator==(const Node& other) const = default;

 private:
  friend class Document;
  Node(const Document* document, NodeId id) : document(document), id(id) {}

  // Calls `visit(key, value)` for the mapping's own entries in order (merge keys left out), then
  // for those of the mappings it merges, each mapping once, until `visit` gives false.
  template <typename Visit>
  void forEachEntry(Visit visit) const;

  const Document* document;
  NodeId id;
};

// A short description of what a node is, for error messages: "a mapping", "a sequence", "null",
// or a scalar's kind and (shortened) value such as `number "1"` or `quoted text "true"`.
std::string Describe(const Node& node);

// The first document of a YAML stream as a tree whose aliases share the node they refer to, so
// that its size follows the input's. Built by Parse (reader.hpp).
class Document {
 public:
  // The top node; none for a stream that holds no document.
  std::optional<Node> Root() const;

 private:
  friend class Node;
  friend class DocumentBuilder;

  enum Flag : std::uint8_t { hasMergeKey = 1, allItemsAreMappings = 2 };

  // Scalars keep their value in `text`; collections their children in `children` (a mapping's
  // key and value alternate). 32-bit fields: the reader refuses inputs that could overflow them.
  // A hostile document is mostly nodes, so each takes 16 bytes.
  struct NodeData {
    std::uint32_t start;   // scalar: offset in `text`; collection: index in `children`
    std::uint32_t length;  // scalar: bytes of the value; collection: number of children
    std::uint32_t line;
    std::uint16_t tag;  // index in `tags`; 0 for none
    NodeKind kind;
    std::uint8_t style : 4;  // a ScalarStyle
    std::uint8_t flags : 4;
  };
  static_assert(sizeof(NodeData) == 16);

  Node node(NodeId id) const { return Node(this, id); }
  const NodeData& data(NodeId id) const { return nodes[id]; }
  NodeId child(const NodeData& data, std::size_t index) const {
    return children[data.start + index];
  }
  // The mappings that `mapping` merges, in order.
  std::vector<NodeId> mergeSources(NodeId mapping) const;

  // Deques grow without copying: a vector's growth would hold the old and the new copy at once.
  std::deque<NodeData> nodes;
  std::deque<NodeId> children;
  std::string text;
  std::vector<std::string> tags{std::string()};
  std::optional<NodeId> root;
};

}  // namespace yaml
