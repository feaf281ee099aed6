// Any bytes load as an INI document or fail with a numbered line; what loads is written so that
// it reads back to the same sections, keys and values, with each line that reading cut at an
// inline comment as it was read, or the write is refused with a message that names the key.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.hpp"
#include "internal/ini/reader.hpp"
#include "internal/ini/syntax.hpp"
#include "internal/ini/writer.hpp"
#include "tests/support/ini_keys.hpp"

namespace {

using fuzzing::Require;
using testing_support::Describe;
using testing_support::IniKeys;

// Each key line that reading kept, as section, name and line, but two that the writer may have
// to rewrite: one that a byte order mark opens (reading skips the mark at the file's start) and
// one named "-" (reading it again where it stands may number it otherwise).
std::vector<std::array<std::string, 3>> keptLines(const ini::Document& document) {
  std::vector<std::array<std::string, 3>> lines;
  for (const ini::Section& section : document.Sections()) {
    for (const ini::Key& key : section.Keys()) {
      const bool opensWithMark = std::ranges::any_of(
          ini::kByteOrderMarks, [&](std::string_view mark) { return key.line.starts_with(mark); });
      if (key.line.empty() || opensWithMark || key.autoNumbered) continue;
      lines.push_back({std::string(section.Name()), std::string(key.name), std::string(key.line)});
    }
  }
  return lines;
}

bool startsWithLineNumber(const std::string& error) {
  const std::size_t colon = error.find(": ");
  return colon != std::string::npos && colon > 0 && error[0] != '0' &&
         error.find_first_not_of("0123456789") == colon;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto document = ini::Read(fuzzing::Text(data, size));
  if (!document) {
    Require(startsWithLineNumber(document.error().text), "a load error names its line",
            document.error().text);
    return 0;
  }
  const auto written = ini::Write(*document);
  if (!written) {
    // Only a name or value that no form carries may be refused; the writer's final check that
    // the text reads back is a safety net that the forms must never need.
    Require(written.error().kind != ini::WriteError::Kind::rereading,
            "a refused write names the key that no form carries", Describe(written.error()));
    return 0;
  }
  const auto reread = ini::Read(*written);
  Require(reread.has_value(), "the written text loads", *written);
  Require(IniKeys(*reread) == IniKeys(*document), "the written text reads back unchanged",
          *written);
  Require(keptLines(*reread) == keptLines(*document),
          "a line cut at an inline comment is written as it was read", *written);
  // Comments may settle on a second write (one that closed an empty default section is
  // dropped when read), but what the writer wrote it must be able to write again.
  const auto again = ini::Write(*reread);
  Require(again.has_value(), "what was written can be written again", *written);
  const auto rereadAgain = ini::Read(*again);
  Require(rereadAgain.has_value() && IniKeys(*rereadAgain) == IniKeys(*document),
          "a second write keeps the keys", *again);
  return 0;
}
