/*
 * Writes list items into the Writer's buffer: keyLine writes the key, quoted by InlineText when
 * needed, then each item follows on its own line after kItemPrefix.
 */
#include "internal/yaml/writer.hpp"

namespace yaml {

namespace {

constexpr std::string_view kItemPrefix = "    - ";

}  // namespace

void Writer::textItem(std::string_view text) {
  out += kItemPrefix;
  out += TextItem(text);
}

void Writer::FlagList(std::string_view key, const std::vector<bool>& items) {
  keyLine(key, items.empty());
  for (const bool item : items) {
    out += kItemPrefix;
    out += item ? "true\n" : "false\n";
  }
}

void Writer::keyLine(std::string_view key, bool empty) {
  out += InlineText(key);
  out += empty ? ": []\n" : ":\n";
}

}  // namespace yaml
