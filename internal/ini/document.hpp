#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/ini/name_index.hpp"
#include "internal/util/error.hpp"

namespace ini {

// The name of the section that holds the keys standing before the first section header.
inline constexpr std::string_view kDefaultSection = "DEFAULT";

// One key of a section.
struct Key {
  std::string name;
  std::string value;          // as stored: references are not expanded
  std::string comment;        // comment lines joined by line feeds, each led by "#" or ";"
  bool autoNumbered = false;  // read from a line named "-" and stored as "#" and its number
  // The key line as read (from its first character that is not white space, without carriage
  // returns at its end) when reading cut the value at an inline comment, which is then the last
  // line of `comment`; empty otherwise, and emptied when the value is set. Written back as it is,
  // so that a reader taking "#" and ";" as part of the value still reads what it read before.
  std::string line;
};

// The name by which a section's index finds the key.
inline std::string_view Name(const Key& key) {
  return key.name;
}

// A named, ordered list of keys with unique, case-sensitive names.
class Section {
 public:
  explicit Section(std::string name);

  const std::string& Name() const { return name; }
  const std::string& Comment() const { return comment; }
  void SetComment(std::string text) { comment = std::move(text); }
  const std::vector<Key>& Keys() const { return keys; }

  // The key named exactly `name`, or null.
  const Key* Find(std::string_view name) const;

  // The key named exactly `name`, or an error that names the key and this section.
  std::expected<const Key*, util::Error> Lookup(std::string_view name) const;

  // Gives key `name` the value `value`: an existing key keeps its place and comment (and loses the
  // line it was read from), a new key without comment goes to the end. Returns the previous value,
  // or nothing for a new key.
  std::optional<std::string> Set(std::string_view name, std::string value);

  // Stores a key as the reader meets it: a key of the same name keeps its place, name and flag
  // and takes the new value and comment, and the new line where both are numbered or neither
  // is; any other key goes to the end.
  void Put(Key key);

  // Removes key `name` if the section has it.
  void Remove(std::string_view name);

 private:
  std::string name;
  std::string comment;
  std::vector<Key> keys;
  NameIndex index;
};

// The name by which the document's index finds the section.
inline std::string_view Name(const Section& section) {
  return section.Name();
}

// An INI document: ordered sections with unique names, the default section always first.
class Document {
 public:
  Document();

  Section& Default() { return sections.front(); }
  const Section& Default() const { return sections.front(); }
  const std::vector<Section>& Sections() const { return sections; }

  // The section named exactly `name`, or null.
  const Section* FindSection(std::string_view name) const;

  // The section named `name`, added at the end if the document has none. The reference stays
  // valid until the next section is added.
  Section& AddSection(std::string_view name);

 private:
  std::vector<Section> sections;
  NameIndex index;
};

}  // namespace ini
