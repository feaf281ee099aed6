/*
 * Keeps every name, value and comment of a document as spans into one growing text in a Store,
 * with each key stored there as three spans. Sections hold only key ids and a name index, and they
 * look up names by reading them back from the store. A section changes a key by appending new text
 * and repointing the key's spans, so old bytes stay and a saved KeyData can be put back. A
 * Document owns its store through a pointer so that sections can point at it, and a copy gets its
 * own store.
 */
#include "internal/ini/document.hpp"

#include <cstring>
#include <utility>

#include "internal/util/quote.hpp"

namespace ini {

Store::Span Store::Add(std::string_view added) {
  // An empty text gives the zero span, so empty names and comments add no bytes.
  if (added.empty()) return {};
  const Span span{static_cast<std::uint32_t>(text.size()),
                  static_cast<std::uint32_t>(added.size())};
  text += added;
  return span;
}

Store::Span Store::AddValue(std::string_view value, std::string_view line) {
  if (line.empty()) return Add(value);
  const Span span{static_cast<std::uint32_t>(text.size()),
                  static_cast<std::uint32_t>(value.size()) | kKeptLineBit};
  const auto lineSize = static_cast<std::uint32_t>(line.size());
  text += value;
  // The size is written in host byte order, and KeptLine reads it back the same way.
  text.append(reinterpret_cast<const char*>(&lineSize), sizeof lineSize);
  text += line;
  return span;
}

std::string_view Store::KeptLine(Span value) const {
  if ((value.size & kKeptLineBit) == 0) return {};
  // Masking the mark off the size gives the offset just behind the value, 13 in the example, where
  // the line's size sits.
  const std::size_t at = value.start + (value.size & ~kKeptLineBit);
  std::uint32_t lineSize = 0;
  // memcpy reads the four bytes wherever they fall, without needing them to be aligned.
  std::memcpy(&lineSize, text.data() + at, sizeof lineSize);
  return std::string_view(text).substr(at + sizeof lineSize, lineSize);
}

Key Store::KeyAt(std::uint32_t id) const {
  const KeyData& data = keys[id];
  return Key{View(data.name), View(data.value), View(data.comment), data.autoNumbered(),
             KeptLine(data.value)};
}

std::uint32_t Store::AddKey(const Key& key) {
  KeyData data{Add(key.name), AddValue(key.value, key.line), Add(key.comment)};
  // The mark is set after Add, so the stored bytes stay the plain name; View masks the mark off.
  if (key.autoNumbered) data.name.size |= kAutoNumberedBit;
  keys.push_back(data);
  return static_cast<std::uint32_t>(keys.size() - 1);
}

Section::Section(Store& store, std::string_view name) : store(&store), name(store.Add(name)) {}

std::string_view Section::nameAt(std::size_t position) const {
  return store->View(store->Data(keys[position]).name);
}

std::optional<std::size_t> Section::position(std::string_view name) const {
  return index.Find(name, keys.size(), [this](std::size_t i) { return nameAt(i); });
}

void Section::indexLast() {
  index.AddLast(keys.size(), [this](std::size_t i) { return nameAt(i); });
}

std::optional<Key> Section::Find(std::string_view keyName) const {
  const auto found = position(keyName);
  if (!found) return std::nullopt;
  return store->KeyAt(keys[*found]);
}

std::expected<Key, util::Error> Section::Lookup(std::string_view keyName) const {
  if (const auto key = Find(keyName)) return *key;
  return util::Fail("key " + util::Quote(keyName) + " does not exist in section " +
                    util::Quote(Name()));
}

std::optional<std::string> Section::Set(std::string_view keyName, std::string_view value) {
  if (const auto found = position(keyName)) {
    Store::KeyData& data = store->Data(keys[*found]);
    std::string previous(store->View(data.value));
    // Plain Add gives no kept-line mark, so the key loses its read line; the old value's bytes
    // stay in the store.
    data.value = store->Add(value);
    return previous;
  }
  // The index entry must follow the push, because the index reads the name of the last key.
  keys.push_back(store->AddKey(Key{keyName, value, "", false}));
  indexLast();
  return std::nullopt;
}

std::optional<Store::KeyData> Section::Saved(std::string_view keyName) const {
  const auto found = position(keyName);
  if (!found) return std::nullopt;
  return store->Data(keys[*found]);
}

// The store only grows, so the texts that a saved key names are still there.
void Section::Restore(std::string_view keyName, const std::optional<Store::KeyData>& saved) {
  if (!saved) {
    Remove(keyName);
  } else if (const auto found = position(keyName)) {
    store->Data(keys[*found]) = *saved;
  }
}

void Section::Put(const Key& key) {
  if (const auto found = position(key.name)) {
    Store::KeyData& data = store->Data(keys[*found]);
    // A line reads as a numbered key exactly when it is named "-", so it goes back only in place
    // of a key of its own kind.
    const bool keepLine = data.autoNumbered() == key.autoNumbered;
    data.value = store->AddValue(key.value, keepLine ? key.line : std::string_view());
    data.comment = store->Add(key.comment);
    return;
  }
  keys.push_back(store->AddKey(key));
  indexLast();
}

void Section::Remove(std::string_view keyName) {
  const auto found = position(keyName);
  if (!found) return;
  // Erasing shifts every later position down by one, so the whole index is rebuilt; the key's data
  // stays in the store.
  keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(*found));
  index.Rebuild(keys.size(), [this](std::size_t i) { return nameAt(i); });
}

Document::Document() : store(std::make_unique<Store>()) {
  sections.emplace_back(*store, kDefaultSection);
}

Document::Document(const Document& other)
    : store(std::make_unique<Store>(*other.store)), sections(other.sections), index(other.index) {
  // Copied sections still point at the other document's store, so each is repointed at the new
  // one.
  for (Section& section : sections) section.store = store.get();
}

Document& Document::operator=(const Document& other) {
  // Building the copy first leaves this document unchanged if copying throws; the move then takes
  // over the new store.
  Document copy(other);
  *this = std::move(copy);
  return *this;
}

std::optional<std::size_t> Document::position(std::string_view name) const {
  return index.Find(name, sections.size(), [this](std::size_t i) { return sections[i].Name(); });
}

const Section* Document::FindSection(std::string_view name) const {
  const auto found = position(name);
  return found ? &sections[*found] : nullptr;
}

Section& Document::AddSection(std::string_view name) {
  // A repeated name gives back the existing section, so a later header with that name continues
  // it.
  if (const auto found = position(name)) return sections[*found];
  sections.emplace_back(*store, name);
  index.AddLast(sections.size(), [this](std::size_t i) { return sections[i].Name(); });
  return sections.back();
}

}  // namespace ini
