#include "internal/ini/document.hpp"

#include <utility>

#include "internal/util/quote.hpp"

namespace ini {

Section::Section(std::string name) : name(std::move(name)) {}

const Key* Section::Find(std::string_view keyName) const {
  const auto position = index.Find(keyName, keys);
  return position ? &keys[*position] : nullptr;
}

std::expected<const Key*, util::Error> Section::Lookup(std::string_view keyName) const {
  if (const Key* key = Find(keyName)) return key;
  return util::Fail("key " + util::Quote(keyName) + " does not exist in section " +
                    util::Quote(name));
}

std::optional<std::string> Section::Set(std::string_view keyName, std::string value) {
  if (const auto position = index.Find(keyName, keys)) {
    keys[*position].line.clear();
    return std::exchange(keys[*position].value, std::move(value));
  }
  keys.push_back(Key{std::string(keyName), std::move(value), "", false, ""});
  index.AddLast(keys);
  return std::nullopt;
}

void Section::Put(Key key) {
  if (const auto position = index.Find(key.name, keys)) {
    keys[*position].value = std::move(key.value);
    keys[*position].comment = std::move(key.comment);
    // A line reads as a numbered key exactly when it is named "-", so it goes back only in place
    // of a key of its own kind.
    const bool sameKind = keys[*position].autoNumbered == key.autoNumbered;
    keys[*position].line = sameKind ? std::move(key.line) : std::string();
    return;
  }
  keys.push_back(std::move(key));
  index.AddLast(keys);
}

void Section::Remove(std::string_view keyName) {
  const auto position = index.Find(keyName, keys);
  if (!position) return;
  keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(*position));
  index.Rebuild(keys);
}

Document::Document() {
  sections.emplace_back(std::string(kDefaultSection));
  index.AddLast(sections);
}

const Section* Document::FindSection(std::string_view name) const {
  const auto position = index.Find(name, sections);
  return position ? &sections[*position] : nullptr;
}

Section& Document::AddSection(std::string_view name) {
  if (const auto position = index.Find(name, sections)) return sections[*position];
  sections.emplace_back(std::string(name));
  index.AddLast(sections);
  return sections.back();
}

}  // namespace ini
