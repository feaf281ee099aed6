#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace helpers {

// A text from which pieces are deleted again and again without moving what stays: each byte keeps
// its index in the original text (its node) and links to the bytes beside it, so a deletion costs
// the length of the piece. Every deletion logs the join it makes between its two sides.
class JoinedText {
 public:
  using Node = std::uint32_t;

  // `text` must outlive this object and be shorter than 2^32 - 2 bytes.
  explicit JoinedText(std::string_view text);

  // The ends of the text: sentinels before the first byte and after the last one.
  Node Head() const { return head; }
  Node Tail() const { return head + 1; }
  bool IsByte(Node node) const { return node < head; }
  // `node` must be IsByte.
  char At(Node node) const { return text[node]; }
  // The nodes beside `node`, which is still in the text (or a sentinel).
  Node Next(Node node) const { return next[node]; }
  Node Prev(Node node) const { return prev[node]; }

  // Whether `node` has been deleted, or marked for deletion since the last Delete.
  bool IsMarked(Node node) const { return mark[node] != 0; }
  // Marks `node` as about to be deleted: a search can tell a piece it has already found.
  void Mark(Node node, std::uint8_t value = 1) { mark[node] = value; }
  std::uint8_t MarkOf(Node node) const { return mark[node]; }

  // Deletes the bytes from `first` to `last` (which follows it or is it) and logs the join.
  void Delete(Node first, Node last);
  // For each deletion in order, the node just before it (Head when it took the first byte): the
  // join lies between that node and whatever now follows it.
  const std::vector<Node>& Joins() const { return joins; }

  // The bytes from `first` to `last`, as they stood when deleted (or stand now).
  std::string Piece(Node first, Node last) const;
  // A stretch of the text as it stands whose bytes also stood side by side in the original: it
  // begins at `position` with node `first`, and the next bytes have the next nodes.
  struct Run {
    std::size_t position;
    Node first;
  };
  // The text as it stands, and its runs in order.
  std::string Current(std::vector<Run>& runs) const;

 private:
  std::string_view text;
  Node head;
  std::vector<Node> next;
  std::vector<Node> prev;
  std::vector<std::uint8_t> mark;
  std::vector<Node> joins;
};

}  // namespace helpers
