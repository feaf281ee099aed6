#include "internal/storage/boot_loader.hpp"

#include <algorithm>
#include <vector>

#include "internal/ini/expansion.hpp"
#include "internal/ini/syntax.hpp"
#include "internal/util/quote.hpp"
#include "internal/util/space.hpp"

namespace storage {

namespace {

bool isControl(char byte) {
  return static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F;
}

bool holds(std::string_view text, char byte) {
  return text.find(byte) != std::string_view::npos;
}

bool isBlank(char byte) {
  return byte == ' ' || byte == '\t';
}

util::Error misread(std::string_view text, std::string_view why) {
  return util::Error{"загрузчик прочёл бы " + util::QuoteExcerpt(text) +
                     " иначе, чем drusk-control: " + std::string(why)};
}

// Why the boot loader would read `text`, anywhere in a value, otherwise than drusk-control.
std::optional<std::string_view> misreadCharacter(std::string_view text) {
  // A line feed ends the value for the boot loader; a carriage return or another control
  // character is no part of what a get shows.
  if (std::ranges::any_of(text, isControl)) return "в нём есть управляющий символ";
  // The writer would have to quote these, and the boot loader reads the quotes as part of it.
  if (holds(text, '#')) return "в нём есть знак \"#\"";
  if (holds(text, ';')) return "в нём есть знак \";\"";
  if (holds(text, '`')) return "в нём есть обратная кавычка";
  if (holds(text, '\\')) return "в нём есть обратная косая черта, которую загрузчик отбрасывает";
  return std::nullopt;
}

// Why the boot loader would read `value`, as a whole value, otherwise than drusk-control's reader,
// which trims it, takes a pair of quotes off it and reads three double quotes as a quoted value.
std::optional<std::string_view> misreadValue(std::string_view value) {
  if (const auto why = misreadCharacter(value)) return why;
  if (util::TrimUnicodeSpace(value).size() != value.size()) {
    return "по краям стоит пробельный символ, который drusk-control отбрасывает при чтении";
  }
  if (ini::IsQuotedBy(value, '\'') || ini::IsQuotedBy(value, '"')) {
    return "по краям стоят парные кавычки, которые drusk-control снимает при чтении";
  }
  if (value.starts_with(ini::kTripleQuote)) {
    return "в начале стоят три двойные кавычки, которые drusk-control читает как открывающие";
  }
  return std::nullopt;
}

// Where the value that starts at `position` ends for the boot loader: at the first line feed that
// no backslash makes literal.
std::size_t valueEnd(std::string_view text, std::size_t position) {
  const std::size_t feed = std::min(text.find('\n', position), text.size());
  if (text.substr(position, feed - position).find('\\') == std::string_view::npos) return feed;
  for (; position < text.size() && text[position] != '\n'; ++position) {
    if (text[position] == '\\') ++position;
  }
  return std::min(position, text.size());
}

// The boot loader's reading of a value: a backslash is dropped and the character behind it, a
// line feed too, taken as it is.
std::string unescaped(std::string_view raw) {
  std::string value;
  value.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
    value += raw[i];
  }
  return value;
}

}  // namespace

std::expected<void, util::Error> CheckValue(const ini::Section& section, const ini::Key& key) {
  if (const auto why = misreadValue(key.value)) return std::unexpected(misread(key.value, *why));
  // The get gives the value with its references replaced; the boot loader reads them as they are.
  const auto expanded = ini::Expand(section, key);
  if (expanded && *expanded == key.value) return {};
  return std::unexpected(misread(
      key.value, "в нём есть ссылка вида %(имя)s, которую drusk-control заменяет значением ключа"));
}

std::expected<void, util::Error> CheckOverlayTexts(const entity::Overlays& overlays) {
  std::vector<std::string_view> texts = {overlays.MaximumFrequency, overlays.ThrottlingProfile};
  texts.insert(texts.end(), overlays.Interfaces.begin(), overlays.Interfaces.end());
  texts.insert(texts.end(), overlays.I2CFastMode.begin(), overlays.I2CFastMode.end());
  for (const std::string_view text : texts) {
    if (const auto why = misreadCharacter(text)) return std::unexpected(misread(text, *why));
  }
  return {};
}

// The last such section is named: its line is the one the boot loader keeps.
std::expected<void, util::Error> CheckLaterSections(const ini::Document& document,
                                                    std::string_view key) {
  const auto& sections = document.Sections();
  for (auto section = sections.rbegin(); section + 1 < sections.rend(); ++section) {
    if (!section->Find(key)) continue;
    return util::Fail("ключ " + util::Quote(key) + " есть и в секции " +
                      util::QuoteExcerpt(section->Name()) +
                      " ниже, и загрузчик прочёл бы значение оттуда");
  }
  return {};
}

// The final word: other lines of the file (such as a line of a value quoted over several lines)
// may still set or delete the key. A deleted variable reads as empty in the boot script, as an
// empty value does for a get.
std::expected<void, util::Error> CheckBootLoaderReads(std::string_view text, std::string_view key,
                                                      const std::string& value) {
  const auto read = BootLoaderValue(text, key);
  if (read.value_or("") == value) return {};
  if (!read) return util::Fail("загрузчик прочёл бы файл без ключа " + util::Quote(key));
  return util::Fail("загрузчик прочёл бы в ключе " + util::Quote(key) +
                    " другое значение: " + util::QuoteExcerpt(*read));
}

// A line without "=", or with nothing behind it, deletes the variable; a line with an empty name
// ends the reading, and so does a NUL byte.
std::optional<std::string> BootLoaderValue(std::string_view text, std::string_view name) {
  text = text.substr(0, text.find('\0'));
  std::optional<std::string> found;
  std::size_t position = 0;
  while (position < text.size()) {
    while (position < text.size() && isBlank(text[position])) ++position;
    const std::size_t lineEnd = std::min(text.find('\n', position), text.size());
    if (position < text.size() && text[position] == '#') {
      position = lineEnd + 1;
      continue;
    }
    const std::size_t nameEnd = std::min(text.find('=', position), lineEnd);
    const std::string_view lineName = text.substr(position, nameEnd - position);
    if (nameEnd + 1 >= lineEnd) {
      if (lineName == name) found.reset();
      position = nameEnd + (nameEnd < lineEnd ? 2 : 1);
      continue;
    }
    if (lineName.empty()) break;
    const std::size_t end = valueEnd(text, nameEnd + 1);
    if (lineName == name) found = unescaped(text.substr(nameEnd + 1, end - nameEnd - 1));
    position = end + 1;
  }
  return found;
}

}  // namespace storage
