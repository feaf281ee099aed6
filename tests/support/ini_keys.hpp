#pragma once

// Shared by the tests and the fuzz target of the INI reader and writer.

#include <array>
#include <string>
#include <vector>

#include "internal/ini/document.hpp"
#include "internal/ini/writer.hpp"
#include "internal/util/quote.hpp"

namespace testing_support {

// Every section and key of a document as section, name and value, in order (a section alone as
// its bracketed name), so two documents compare by what a reader of them sees.
inline std::vector<std::array<std::string, 3>> IniKeys(const ini::Document& document) {
  std::vector<std::array<std::string, 3>> keys;
  for (const ini::Section& section : document.Sections()) {
    const std::string name(section.Name());
    keys.push_back({"[" + name + "]", "", ""});
    for (const ini::Key& key : section.Keys()) {
      keys.push_back({name, std::string(key.name), std::string(key.value)});
    }
  }
  return keys;
}

// A write error as one line for a failure message.
inline std::string Describe(const ini::WriteError& error) {
  switch (error.kind) {
    case ini::WriteError::Kind::name:
      return "no form carries the name " + util::Quote(error.key) + " in section " +
             util::Quote(error.section);
    case ini::WriteError::Kind::value:
      return "no form carries the value of key " + util::Quote(error.key) + " in section " +
             util::Quote(error.section);
    case ini::WriteError::Kind::rereading:
      break;
  }
  return "the written text does not read back to the same keys";
}

}  // namespace testing_support
