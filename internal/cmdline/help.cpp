/*
 * Builds the text that help prints: HelpText puts the command's about text ahead of UsageText,
 * which joins the use line, the listed children from commandList and the flags from flagList.
 */
#include "internal/cmdline/help.hpp"

#include <algorithm>

#include "internal/cmdline/flags.hpp"
#include "internal/util/space.hpp"

namespace cmdline {

namespace {

// Names are padded to at least this width, so a list of short names keeps one column.
constexpr std::size_t kMinNamePadding = 11;

std::string useLine(const Command& command) {
  // A child's use is shown after its parent's path, and " [flags]" is added unless the use already
  // holds it.
  std::string line =
      command.parent == nullptr ? command.use : command.parent->CommandPath() + " " + command.use;
  if (line.find("[flags]") == std::string::npos) line += " [flags]";
  return line;
}

std::string padRight(std::string_view text, std::size_t width) {
  std::string padded(text);
  if (padded.size() < width) padded.append(width - padded.size(), ' ');
  return padded;
}

std::string commandList(const Command& command) {
  const auto listed = command.ListedChildren();
  std::size_t width = kMinNamePadding;
  for (const Command* child : listed) width = std::max(width, child->Name().size());
  std::string text = "\n\nAvailable Commands:";
  for (const Command* child : listed) {
    text += "\n  " + padRight(child->Name(), width) + " " + child->shortHelp;
  }
  return text;
}

// Each flag's forms, then its usage, the usages aligned three blanks past the longest forms.
std::string flagList(const Command& command) {
  std::vector<std::pair<std::string, std::string>> lines;
  std::size_t width = 0;
  for (const BoolFlag& flag : FlagsOf(command)) {
    std::string forms = flag.shorthand != 0
                            ? std::string("  -") + flag.shorthand + ", --" + flag.name
                            : "      --" + flag.name;
    width = std::max(width, forms.size());
    lines.emplace_back(std::move(forms), flag.usage);
  }
  std::string text = "\n\nFlags:";
  for (const auto& [forms, usage] : lines) text += "\n" + padRight(forms, width) + "   " + usage;
  // Trimming touches only the end, removing the blanks that an empty usage leaves on the last
  // flag's line.
  return std::string(util::TrimRightUnicodeSpace(text));
}

}  // namespace

std::string UsageText(const Command& command, FlagsSection flags) {
  const bool listsChildren = command.HasListedChildren();
  std::string text = "Usage:";
  // Only a command with a handler has a use line; one that only groups others shows its
  // "[command]" form.
  if (command.run) text += "\n  " + useLine(command);
  if (listsChildren) text += "\n  " + command.CommandPath() + " [command]";
  if (listsChildren) text += commandList(command);
  if (flags == FlagsSection::shown) text += flagList(command);
  if (listsChildren) {
    text += "\n\nUse \"" + command.CommandPath() +
            " [command] --help\" for more information about a command.";
  }
  return text + "\n";
}

std::string HelpText(const Command& command) {
  const std::string& about = command.longHelp.empty() ? command.shortHelp : command.longHelp;
  std::string text;
  if (!about.empty()) text = std::string(util::TrimRightUnicodeSpace(about)) + "\n\n";
  // A command with neither a handler nor children shows its about text alone, with no usage block.
  if (command.run || !command.children.empty()) text += UsageText(command);
  return text;
}

}  // namespace cmdline
