#pragma once

// Shared by the tests and the fuzz target of the INI reader and writer.

#include <array>
#include <string>
#include <vector>

#include "internal/ini/document.hpp"

namespace testing_support {

// Every section and key of a document as section, name and value, in order (a section alone as
// its bracketed name), so two documents compare by what a reader of them sees.
inline std::vector<std::array<std::string, 3>> IniKeys(const ini::Document& document) {
  std::vector<std::array<std::string, 3>> keys;
  for (const ini::Section& section : document.Sections()) {
    keys.push_back({"[" + section.Name() + "]", "", ""});
    for (const ini::Key& key : section.Keys())
      keys.push_back({section.Name(), key.name, key.value});
  }
  return keys;
}

}  // namespace testing_support
