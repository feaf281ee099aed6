/*
 * Renders the command tree as roff for a manual page: Roff escapes any text, ManBold and ManItalic
 * wrap it in font changes, and ManCommands walks the listed commands depth first, writing an entry
 * for each that runs and a group entry for each that only lists others.
 */
#include "internal/cmdline/man_page.hpp"

#include "internal/util/strconv.hpp"
#include "internal/util/utf8.hpp"

namespace cmdline {

namespace {

std::string codePoint(char32_t rune) {
  std::string text = "\\[u";
  util::AppendHex(text, rune, 4, util::HexLetters::capital);
  return text + "]";
}

// A use line's placeholder "[name]" shows its name in italics; other words stay as they are.
std::string useArguments(std::string_view use) {
  std::string text;
  // The use's first word is skipped, since the bold command path stands in its place; for the last
  // word end is npos and substr keeps the rest, so "set [pinout] now" gives " [\fIpinout\fR] now".
  std::size_t start = use.find(' ');
  while (start != std::string_view::npos) {
    const std::size_t end = use.find(' ', start + 1);
    const std::string_view word = use.substr(start + 1, end - start - 1);
    // A size above 2 keeps "[]" plain.
    const bool placeholder = word.size() > 2 && word.front() == '[' && word.back() == ']';
    text +=
        " " + (placeholder ? "[" + ManItalic(word.substr(1, word.size() - 2)) + "]" : Roff(word));
    start = end;
  }
  return text;
}

// The tag line's mention of the flags that the command has besides everyone's help flag.
std::string flagTags(const Command& command) {
  std::string tags;
  // Only the command's own flags; the help flag that every command has is left to the synopsis.
  for (const BoolFlag& flag : command.flags) tags += " [" + ManBold("--" + flag.name) + "]";
  return tags;
}

// Those flags with their usage, as a list indented below the command's paragraph.
std::string flagList(const Command& command) {
  if (command.flags.empty()) return "";
  std::string list = ".RS\n";
  for (const BoolFlag& flag : command.flags) {
    const std::string shorthand =
        flag.shorthand != 0 ? std::string("-") + flag.shorthand + ", " : "";
    list += ".TP\n" + ManBold(shorthand + "--" + flag.name) + "\n" + Roff(flag.usage) + "\n";
  }
  return list + ".RE\n";
}

std::string entry(const Command& command) {
  return ".TP\n" + ManBold(command.CommandPath()) + useArguments(command.use) + flagTags(command) +
         "\n" + Roff(command.shortHelp) + "\n" + flagList(command);
}

// A command that only groups others reads as help shows it: its path, then "[command]".
std::string groupEntry(const Command& command) {
  return ".TP\n" + ManBold(command.CommandPath()) + " [" + ManItalic("command") + "]\n" +
         Roff(command.shortHelp) + "\n";
}

void appendEntries(const Command& command, std::string& text) {
  // Pre-order: a command's entry comes before those of its children, which follow even when it
  // runs itself.
  for (const Command* child : command.ListedChildren()) {
    if (child->run) {
      text += entry(*child);
    } else if (child->HasListedChildren()) {
      text += groupEntry(*child);
    }
    appendEntries(*child, text);
  }
}

}  // namespace

std::string Roff(std::string_view text) {
  std::string roff;
  bool lineStart = true;
  for (std::size_t pos = 0; pos < text.size();) {
    const util::Rune rune = util::DecodeRune(text, pos);
    // c is the rune's first byte; every byte of a multi-byte UTF-8 rune is 0x80 or above, so none
    // is taken for a dot, quote, dash or backslash.
    const char c = text[pos];
    // The zero-width "\&" keeps roff from reading a line that starts with a dot or quote as a
    // request.
    if (lineStart && (c == '.' || c == '\'')) roff += "\\&";
    if (c == '\\') {
      roff += "\\e";
    } else if (c == '-') {
      roff += "\\-";
    } else if (rune.value >= 0x80) {
      roff += codePoint(rune.value);
    } else {
      roff += c;
    }
    lineStart = c == '\n';
    pos += rune.width;
  }
  return roff;
}

std::string ManBold(std::string_view text) {
  return "\\fB" + Roff(text) + "\\fR";
}

std::string ManItalic(std::string_view text) {
  return "\\fI" + Roff(text) + "\\fR";
}

// ".br" breaks the two forms onto separate lines.
std::string ManSynopsis(const Command& root) {
  return ManBold(root.CommandPath()) + " " + ManItalic("command") + " [" + ManItalic("argument") +
         "...]\n.br\n" + ManBold(root.CommandPath()) + " [" + ManItalic("command") + "] " +
         ManBold("-h") + "|" + ManBold("--help") + "\n";
}

std::string ManCommands(const Command& root) {
  std::string text;
  appendEntries(root, text);
  return text;
}

}  // namespace cmdline
