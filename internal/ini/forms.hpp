#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "internal/ini/document.hpp"

namespace ini {

// The ways a value can stand behind "=" on a key line.
enum class ValueForm {
  plain,         // as it is
  doubleQuoted,  // "value"
  backquoted,    // `value`
  tripleQuoted,  // """value"""
};

// The ways a key name can stand in front of "=" on a key line.
enum class NameForm {
  plain,         // as it is
  backquoted,    // `name`
  tripleQuoted,  // """name"""
  autoNumbered,  // "-", read back as "#" and the key's number in its section
};

// The form `value` is written in by preference: triple quotes for a line feed or a backquote,
// else backquotes for "#" or ";" (which would open a comment), else double quotes for white space
// at either end (which reading trims), else plain.
ValueForm PreferredValueForm(std::string_view value);

// True when `value` written in `form` reads back as exactly `value`.
bool ReadsBack(ValueForm form, std::string_view value);

// The preferred form when it reads back, else the first of double quotes, backquotes and triple
// quotes that does; nothing when no form carries `value` faithfully.
std::optional<ValueForm> ChooseValueForm(std::string_view value);

void AppendValue(std::string& out, ValueForm form, std::string_view value);

// Where a key line is written: whether it opens the file (where a byte order mark would be
// skipped) and how many keys of its section were already written as "-".
struct NamePlace {
  bool atFileStart;
  std::size_t autoNumberedBefore;
};

// The form the name of `key` is written in by preference: "-" for an auto-numbered key (so it
// stays one), else backquotes for a name holding a double quote, "=" or ":" (which would end or
// quote it), else triple quotes for one holding a backquote, else plain.
NameForm PreferredNameForm(const Key& key);

// True when the name of `key` written in `form` at `place` reads back as exactly that name.
bool ReadsBack(NameForm form, const Key& key, NamePlace place);

// The preferred form when it reads back, else the first of plain, backquotes and triple quotes
// that does; nothing when no form carries the name faithfully.
std::optional<NameForm> ChooseNameForm(const Key& key, NamePlace place);

void AppendName(std::string& out, NameForm form, const Key& key);

// True when the line that `key` was read from, written at `place`, reads back as that key.
bool LineReadsBack(const Key& key, NamePlace place);

}  // namespace ini
