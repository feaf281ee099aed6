#include "internal/ini/forms.hpp"

#include "internal/ini/syntax.hpp"
#include "internal/util/space.hpp"

namespace ini {

namespace {

bool holds(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool holdsAnyOf(std::string_view text, std::string_view characters) {
  return FindAnyOf(text, characters) != std::string_view::npos;
}

bool hasEdgeSpace(std::string_view text) {
  return util::TrimUnicodeSpace(text).size() != text.size();
}

// Read plainly, a value is trimmed, continued at a final backslash, cut at a comment marker,
// taken as quoted when it opens with a backquote or triple quotes, and loses a pair of single or
// double quotes around it.
bool plainReadsBack(std::string_view value) {
  return !holds(value, "\n") && !hasEdgeSpace(value) && !value.starts_with(kTripleQuote) &&
         !value.starts_with(kBackquote) && !value.ends_with('\\') &&
         !holdsAnyOf(value, kCommentMarkers) && !IsQuotedBy(value, '\'') && !IsQuotedBy(value, '"');
}

// Inside double quotes only another double quote or a comment marker (and a line feed) breaks
// the value.
bool doubleQuotedReadsBack(std::string_view value) {
  return !holdsAnyOf(value, "\n\"#;");
}

// A quoted value ends at the last `quote` of the first line that holds one, so the quote must
// not occur before the value's last line feed; on its last line it may.
bool quotedReadsBack(std::string_view value, std::string_view quote) {
  const std::size_t lastFeed = value.rfind('\n');
  return lastFeed == std::string_view::npos || !holds(value.substr(0, lastFeed), quote);
}

// Names are trimmed when read, "-" becomes a numbered name and no form holds a line feed.
bool anyFormReadsBack(std::string_view name) {
  return !holds(name, "\n") && !hasEdgeSpace(name) && name != kAutoNumberedName;
}

bool opensWithByteOrderMark(std::string_view name) {
  for (const std::string_view mark : kByteOrderMarks) {
    if (name.starts_with(mark)) return true;
  }
  return false;
}

// A plain name must not look like a comment, a section header or a quoted name, and ends at the
// first separator.
bool plainNameReadsBack(std::string_view name, bool atFileStart) {
  return !name.empty() && !holdsAnyOf(name.substr(0, 1), "#;[\"`") &&
         !holdsAnyOf(name, kSeparators) && !(atFileStart && opensWithByteOrderMark(name));
}

// A name in triple quotes ends at the first triple quote behind the opening one.
bool tripleQuotedNameReadsBack(std::string_view name) {
  return (std::string(name) + std::string(kTripleQuote)).find(kTripleQuote) == name.size();
}

}  // namespace

ValueForm PreferredValueForm(std::string_view value) {
  if (holdsAnyOf(value, "\n`")) return ValueForm::tripleQuoted;
  if (holdsAnyOf(value, kCommentMarkers)) return ValueForm::backquoted;
  if (hasEdgeSpace(value)) return ValueForm::doubleQuoted;
  return ValueForm::plain;
}

bool ReadsBack(ValueForm form, std::string_view value) {
  switch (form) {
    case ValueForm::plain:
      return plainReadsBack(value);
    case ValueForm::doubleQuoted:
      return doubleQuotedReadsBack(value);
    case ValueForm::backquoted:
      return quotedReadsBack(value, kBackquote);
    case ValueForm::tripleQuoted:
      return quotedReadsBack(value, kTripleQuote);
  }
  return false;
}

std::optional<ValueForm> ChooseValueForm(std::string_view value) {
  const ValueForm preferred = PreferredValueForm(value);
  if (ReadsBack(preferred, value)) return preferred;
  for (const ValueForm form :
       {ValueForm::doubleQuoted, ValueForm::backquoted, ValueForm::tripleQuoted}) {
    if (ReadsBack(form, value)) return form;
  }
  return std::nullopt;
}

void AppendValue(std::string& out, ValueForm form, std::string_view value) {
  std::string_view quote;
  if (form == ValueForm::doubleQuoted) quote = kDoubleQuote;
  if (form == ValueForm::backquoted) quote = kBackquote;
  if (form == ValueForm::tripleQuoted) quote = kTripleQuote;
  out += quote;
  out += value;
  out += quote;
}

NameForm PreferredNameForm(const Key& key) {
  if (key.autoNumbered) return NameForm::autoNumbered;
  if (holdsAnyOf(key.name, "\"=:")) return NameForm::backquoted;
  if (holds(key.name, kBackquote)) return NameForm::tripleQuoted;
  return NameForm::plain;
}

bool ReadsBack(NameForm form, const Key& key, NamePlace place) {
  if (!anyFormReadsBack(key.name)) return false;
  switch (form) {
    case NameForm::plain:
      return plainNameReadsBack(key.name, place.atFileStart);
    case NameForm::backquoted:
      return !holds(key.name, kBackquote);
    case NameForm::tripleQuoted:
      return tripleQuotedNameReadsBack(key.name);
    case NameForm::autoNumbered:
      return key.autoNumbered && key.name == AutoNumberedName(place.autoNumberedBefore + 1);
  }
  return false;
}

std::optional<NameForm> ChooseNameForm(const Key& key, NamePlace place) {
  const NameForm preferred = PreferredNameForm(key);
  if (ReadsBack(preferred, key, place)) return preferred;
  for (const NameForm form : {NameForm::plain, NameForm::backquoted, NameForm::tripleQuoted}) {
    if (ReadsBack(form, key, place)) return form;
  }
  return std::nullopt;
}

// The line reads as it did, except that a byte order mark opening the file is skipped and a
// "-" takes the next number of its section.
bool LineReadsBack(const Key& key, NamePlace place) {
  if (key.line.empty() || (place.atFileStart && opensWithByteOrderMark(key.line))) return false;
  return !key.autoNumbered || key.name == AutoNumberedName(place.autoNumberedBefore + 1);
}

void AppendName(std::string& out, NameForm form, const Key& key) {
  switch (form) {
    case NameForm::plain:
      out += key.name;
      return;
    case NameForm::backquoted:
      out += kBackquote;
      out += key.name;
      out += kBackquote;
      return;
    case NameForm::tripleQuoted:
      out += kTripleQuote;
      out += key.name;
      out += kTripleQuote;
      return;
    case NameForm::autoNumbered:
      out += kAutoNumberedName;
      return;
  }
}

}  // namespace ini
