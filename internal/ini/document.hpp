#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/util/error.hpp"
#include "internal/util/index_iterator.hpp"
#include "internal/util/name_index.hpp"

namespace ini {

// The name of the section that holds the keys standing before the first section header.
inline constexpr std::string_view kDefaultSection = "DEFAULT";

// One key of a section, as a view of its document: valid until the document changes.
struct Key {
  std::string_view name;
  std::string_view value;     // as stored: references are not expanded
  std::string_view comment;   // comment lines joined by line feeds, each led by "#" or ";"
  bool autoNumbered = false;  // read from a line named "-" and stored as "#" and its number
  // The key line as read (from its first character that is not white space, without carriage
  // returns at its end) when reading cut the value at an inline comment, which is then the last
  // line of `comment`; empty otherwise, and emptied when the value is set. Written back as it is,
  // so that a reader taking "#" and ";" as part of the value still reads what it read before.
  std::string_view line{};
};

// Where a document keeps the bytes of every name, value and comment, back to back, and its keys.
// A hostile file may hold millions of keys and sections, so each costs little beyond its bytes.
// It holds at most 4 GiB of text.
class Store {
 public:
  // A text of the store: where it starts and how long it is.
  struct Span {
    std::uint32_t start = 0;
    std::uint32_t size = 0;
  };
  // A key costs 24 bytes besides its texts. A kept line, which few keys have, is stored in the
  // text right behind its value, after the line's size in four bytes; the value's size marks it.
  struct KeyData {
    Span name;
    Span value;
    Span comment;
    bool autoNumbered() const { return (name.size & kAutoNumberedBit) != 0; }
  };
  // The top bit of a size is a mark: on a name's, of an auto-numbered key; on a value's, of a
  // kept line behind it.
  static constexpr std::uint32_t kMarkBit = std::uint32_t{1} << 31;
  static constexpr std::uint32_t kAutoNumberedBit = kMarkBit;
  static constexpr std::uint32_t kKeptLineBit = kMarkBit;

  // Makes room for `bytes` bytes of text, as many as a file of that size holds at most.
  void Reserve(std::size_t bytes) { text.reserve(bytes); }

  // Appends `text`; an empty text takes no room.
  Span Add(std::string_view text);
  // Appends `value` and, when not empty, the kept line `line` behind it.
  Span AddValue(std::string_view value, std::string_view line);
  std::string_view View(Span span) const {
    return std::string_view(text).substr(span.start, span.size & ~kMarkBit);
  }
  // The kept line behind the value `value`, or empty.
  std::string_view KeptLine(Span value) const;
  Key KeyAt(std::uint32_t id) const;
  KeyData& Data(std::uint32_t id) { return keys[id]; }
  const KeyData& Data(std::uint32_t id) const { return keys[id]; }
  // Adds a key and gives its number.
  std::uint32_t AddKey(const Key& key);

 private:
  std::string text;
  // A deque grows without copying: a vector's growth would hold the old and the new copy at once.
  std::deque<KeyData> keys;
};

// The keys of a section in order, as views.
class KeyList {
 public:
  using Iterator = util::IndexIterator<KeyList>;

  KeyList(const Store& store, const std::vector<std::uint32_t>& ids) : store(store), ids(ids) {}
  std::size_t size() const { return ids.size(); }
  bool empty() const { return ids.empty(); }
  Key operator[](std::size_t index) const { return store.KeyAt(ids[index]); }
  Key front() const { return (*this)[0]; }
  Key back() const { return (*this)[size() - 1]; }
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, size()); }

 private:
  const Store& store;
  const std::vector<std::uint32_t>& ids;
};

// A named, ordered list of keys with unique, case-sensitive names.
class Section {
 public:
  Section(Store& store, std::string_view name);

  std::string_view Name() const { return store->View(name); }
  std::string_view Comment() const { return store->View(comment); }
  void SetComment(std::string_view text) { comment = store->Add(text); }
  KeyList Keys() const { return KeyList(*store, keys); }

  // The key named exactly `name`, or nothing.
  std::optional<Key> Find(std::string_view name) const;

  // The key named exactly `name`, or an error that names the key and this section.
  std::expected<Key, util::Error> Lookup(std::string_view name) const;

  // Gives key `name` the value `value`: an existing key keeps its place and comment (and loses the
  // line it was read from), a new key without comment goes to the end. Returns the previous value,
  // or nothing for a new key.
  std::optional<std::string> Set(std::string_view name, std::string_view value);

  // Key `name` as it stands in the store, for Restore to put back; nothing when there is none.
  std::optional<Store::KeyData> Saved(std::string_view name) const;

  // Puts key `name` back as Saved gave it; removes it when Saved gave nothing.
  void Restore(std::string_view name, const std::optional<Store::KeyData>& saved);

  // Stores a key as the reader meets it: a key of the same name keeps its place, name and flag
  // and takes the new value and comment, and the new line where both are numbered or neither
  // is; any other key goes to the end.
  void Put(const Key& key);

  // Removes key `name` if the section has it.
  void Remove(std::string_view name);

 private:
  friend class Document;

  std::string_view nameAt(std::size_t position) const;
  std::optional<std::size_t> position(std::string_view name) const;
  void indexLast();

  Store* store;
  Store::Span name;
  Store::Span comment;
  std::vector<std::uint32_t> keys;  // in the store, in order
  util::NameIndex index;
};

// An INI document: ordered sections with unique names, the default section always first.
class Document {
 public:
  Document();
  Document(const Document& other);
  Document& operator=(const Document& other);
  Document(Document&&) = default;
  Document& operator=(Document&&) = default;

  Section& Default() { return sections.front(); }
  const Section& Default() const { return sections.front(); }
  // References to the sections stay valid while the document lives.
  const std::deque<Section>& Sections() const { return sections; }

  // The section named exactly `name`, or null.
  const Section* FindSection(std::string_view name) const;

  // The section named `name`, added at the end if the document has none.
  Section& AddSection(std::string_view name);

  // Makes room for the names, values and comments of a file of `bytes` bytes, at most.
  void Reserve(std::size_t bytes) { store->Reserve(bytes); }

 private:
  std::optional<std::size_t> position(std::string_view name) const;

  std::unique_ptr<Store> store;  // where the sections' keys and texts live, whatever moves
  std::deque<Section> sections;
  util::NameIndex index;
};

}  // namespace ini
