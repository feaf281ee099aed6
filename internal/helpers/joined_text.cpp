#include "internal/helpers/joined_text.hpp"

namespace helpers {

JoinedText::JoinedText(std::string_view text)
    : text(text),
      head(static_cast<Node>(text.size())),
      next(text.size() + 2),
      prev(text.size() + 2),
      mark(text.size() + 2) {
  // Node i links to i + 1; the head (size) leads to node 0 and node size - 1 to the tail.
  for (Node node = 0; node < head; ++node) {
    next[node] = node + 1;
    prev[node] = node == 0 ? head : node - 1;
  }
  if (head > 0) next[head - 1] = Tail();
  next[head] = head > 0 ? 0 : Tail();
  prev[Tail()] = head > 0 ? head - 1 : head;
}

void JoinedText::Delete(Node first, Node last) {
  const Node before = prev[first];
  const Node after = next[last];
  // The deleted bytes keep their own links, so Piece can still read them.
  for (Node node = first; node != last; node = next[node]) mark[node] = 1;
  mark[last] = 1;
  next[before] = after;
  prev[after] = before;
  joins.push_back(before);
}

std::string JoinedText::Piece(Node first, Node last) const {
  std::string piece(1, text[first]);
  for (Node node = first; node != last;) {
    node = next[node];
    piece += text[node];
  }
  return piece;
}

std::string JoinedText::Current(std::vector<Run>& runs) const {
  std::string current;
  current.reserve(text.size());
  runs.clear();
  for (Node first = next[head]; first != Tail();) {
    Node last = first;
    while (next[last] == last + 1 && last + 1 < head) ++last;
    runs.push_back({current.size(), first});
    current.append(text.substr(first, last - first + 1));
    first = next[last];
  }
  return current;
}

}  // namespace helpers
