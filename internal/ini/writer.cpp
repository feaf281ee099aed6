#include "internal/ini/writer.hpp"

#include <algorithm>

#include "internal/ini/forms.hpp"
#include "internal/ini/lines.hpp"
#include "internal/ini/reader.hpp"
#include "internal/ini/syntax.hpp"
#include "internal/util/space.hpp"

namespace ini {

namespace {

// Each comment line as its marker, one blank and the rest of the line trimmed.
void appendComment(std::string& out, std::string_view comment) {
  if (comment.empty()) return;
  std::size_t start = 0;
  while (start <= comment.size()) {
    const std::size_t feed = std::min(comment.find('\n', start), comment.size());
    std::string_view line = comment.substr(start, feed - start);
    char marker = '#';
    if (!line.empty() && kCommentMarkers.find(line.front()) != std::string_view::npos) {
      marker = line.front();
      line.remove_prefix(1);
    }
    out += marker;
    out += ' ';
    out += util::TrimUnicodeSpace(line);
    out += '\n';
    start = feed + 1;
  }
}

WriteError unwritable(WriteError::Kind kind, const Key& key, const Section& section) {
  return WriteError{kind, std::string(key.name), std::string(section.Name())};
}

// The comment of a key written as the line it was read from: all but its last line, the inline
// comment that the line holds itself.
std::string_view commentAboveLine(const Key& key) {
  const std::size_t lastFeed = key.comment.rfind('\n');
  return lastFeed == std::string::npos ? std::string_view()
                                       : std::string_view(key.comment).substr(0, lastFeed);
}

// A key whose value reading cut at an inline comment goes back as the line it was read from, so
// that "#" and ";" in it keep their place for a reader that takes them as part of the value.
bool appendReadLine(std::string& out, const Key& key, std::size_t autoNumberedBefore) {
  if (key.line.empty()) return false;
  const std::size_t start = out.size();
  appendComment(out, commentAboveLine(key));
  if (!LineReadsBack(key, NamePlace{out.empty(), autoNumberedBefore})) {
    out.resize(start);
    return false;
  }
  out += key.line;
  out += '\n';
  return true;
}

std::expected<void, WriteError> appendKeys(std::string& out, const Section& section) {
  std::size_t autoNumbered = 0;
  for (const Key& key : section.Keys()) {
    if (appendReadLine(out, key, autoNumbered)) {
      if (key.autoNumbered) ++autoNumbered;
      continue;
    }
    appendComment(out, key.comment);
    const auto nameForm = ChooseNameForm(key, NamePlace{out.empty(), autoNumbered});
    if (!nameForm) return std::unexpected(unwritable(WriteError::Kind::name, key, section));
    const auto valueForm = ChooseValueForm(key.value);
    if (!valueForm) return std::unexpected(unwritable(WriteError::Kind::value, key, section));
    if (*nameForm == NameForm::autoNumbered) ++autoNumbered;
    AppendName(out, *nameForm, key);
    out += '=';
    AppendValue(out, *valueForm, key.value);
    out += '\n';
  }
  return {};
}

std::expected<std::string, WriteError> render(const Document& document) {
  std::string out;
  const auto& sections = document.Sections();
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const Section& section = sections[i];
    appendComment(out, section.Comment());
    if (i == 0 && section.Keys().empty()) continue;
    if (i > 0) {
      out += '[';
      out += section.Name();
      out += "]\n";
    }
    if (auto keys = appendKeys(out, section); !keys) return std::unexpected(keys.error());
    if (i + 1 < sections.size()) out += '\n';
  }
  return out;
}

// Checks, while the written text is read again, that it holds the document's sections and keys,
// in order, with the same names and values, and nothing more. Comparing line by line keeps the
// check from holding a second copy of the document.
class ReadBackCheck final : public ReadSink {
 public:
  explicit ReadBackCheck(const Document& document) : sections(document.Sections()) {}

  void Section(std::string_view name, std::string) override {
    same = same && keyIndex == sections[sectionIndex].Keys().size() &&
           sectionIndex + 1 < sections.size() && sections[sectionIndex + 1].Name() == name;
    ++sectionIndex;
    keyIndex = 0;
  }

  void Key(const ini::Key& key) override {
    if (!same) return;
    const KeyList keys = sections[sectionIndex].Keys();
    same = keyIndex < keys.size() && keys[keyIndex].name == key.name &&
           keys[keyIndex].value == key.value;
    ++keyIndex;
  }

  bool Same() const {
    return same && sectionIndex + 1 == sections.size() &&
           keyIndex == sections[sectionIndex].Keys().size();
  }

 private:
  const std::deque<ini::Section>& sections;
  std::size_t sectionIndex = 0;
  std::size_t keyIndex = 0;
  bool same = true;
};

}  // namespace

std::expected<std::string, WriteError> Write(const Document& document) {
  auto text = render(document);
  if (!text) return text;
  // The forms are chosen so that this never fails; reading the text again makes sure that no
  // oversight can ever put a changed key into the file.
  ReadBackCheck check(document);
  if (!ReadInto(*text, check) || !check.Same()) {
    return std::unexpected(WriteError{WriteError::Kind::rereading, {}, {}});
  }
  return text;
}

}  // namespace ini
