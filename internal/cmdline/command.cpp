/*
 * Implements the lookups on Command, the registering of children and the two stock argument rules.
 * Commands form a tree through parent and the raw children pointers, and Name, CommandPath and
 * Root all come from the use line and the parent chain, so they change when either changes.
 */
#include "internal/cmdline/command.hpp"

#include <algorithm>

#include "internal/util/quote.hpp"

namespace cmdline {

bool Call::Flag(std::string_view name) const {
  return std::find(flagsOn.begin(), flagsOn.end(), name) != flagsOn.end();
}

std::string_view Command::Name() const {
  const std::string_view line = use;
  // A use line without a blank is all name, since find gives npos and substr then takes
  // everything; "help [command]" gives "help".
  return line.substr(0, line.find(' '));
}

std::string Command::CommandPath() const {
  if (parent == nullptr) return std::string(Name());
  return parent->CommandPath() + " " + std::string(Name());
}

const Command& Command::Root() const {
  // Climbs the parent chain; a command without a parent is its own root.
  return parent == nullptr ? *this : parent->Root();
}

const Command* Command::FindChild(std::string_view name) const {
  // If two children share a name, the first one registered is returned.
  for (const Command* child : children) {
    if (child->Name() == name) return child;
  }
  return nullptr;
}

std::vector<const Command*> Command::ListedChildren() const {
  std::vector<const Command*> listed;
  for (const Command* child : children) {
    if (!child->hidden) listed.push_back(child);
  }
  // stable_sort keeps registration order among children whose names are equal.
  std::stable_sort(listed.begin(), listed.end(),
                   [](const Command* a, const Command* b) { return a->Name() < b->Name(); });
  return listed;
}

bool Command::HasListedChildren() const {
  return std::any_of(children.begin(), children.end(),
                     [](const Command* child) { return !child->hidden; });
}

void AddCommands(Command& parent, std::initializer_list<Command*> children) {
  // No ownership is taken; each child must stay alive while the parent uses it.
  for (Command* child : children) {
    child->parent = &parent;
    parent.children.push_back(child);
  }
}

ArgsRule MinimumNArgs(int count) {
  return [count](const Command&,
                 std::span<const std::string> args) -> std::expected<void, util::Error> {
    // MinimumNArgs(2) given one argument fails with "requires at least 2 arg(s), only received 1".
    if (args.size() >= static_cast<std::size_t>(count)) return {};
    return util::Fail("requires at least " + std::to_string(count) + " arg(s), only received " +
                      std::to_string(args.size()));
  };
}

ArgsRule NoArgs() {
  return [](const Command& command,
            std::span<const std::string> args) -> std::expected<void, util::Error> {
    // The first extra word is reported as an unknown command, named together with the command's
    // full path.
    if (args.empty()) return {};
    return util::Fail("unknown command " + util::Quote(args[0]) + " for " +
                      util::Quote(command.CommandPath()));
  };
}

void Write(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace cmdline
