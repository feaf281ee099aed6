/*
 * Builds the commands that every program gets below its root: help, completion with one child per
 * shell, and the hidden command that completion scripts call. Each builder returns a newly owned
 * Command, and adopt both links it below the root and moves it into the root's ownedChildren, so
 * the root owns them. The help completer and the complete handler keep a reference to the root, so
 * the root must outlive them. The shell rows in kShells give each shell's script builder and load
 * instructions, whose @PROGRAM@ marks become the root's name.
 */
#include "internal/cmdline/builtin_commands.hpp"

#include <memory>

#include "internal/cmdline/candidates.hpp"
#include "internal/cmdline/completion_scripts.hpp"
#include "internal/cmdline/find.hpp"
#include "internal/cmdline/help.hpp"
#include "internal/util/quote.hpp"
#include "internal/util/replace_all.hpp"

namespace cmdline {

namespace {

std::expected<void, util::Error> runHelp(const Call& call) {
  const Command& root = call.command.Root();
  const Found found = Find(root, call.args);
  // Only a stop at the root with command words left over means the topic names nothing; a child
  // that was found gets its help even if stray words follow it, and no words at all give the
  // root's help.
  if (found.command->parent == nullptr && !CommandWords(found.rest).empty()) {
    const std::string message = "Unknown help topic " + util::QuoteList(call.args);
    // The root's help flag does not exist yet when help runs, so its usage has no flags part.
    Write(call.streams.err, message + "\n" + UsageText(root, FlagsSection::omitted));
    return util::Fail(message);
  }
  Write(call.streams.out, HelpText(*found.command));
  return {};
}

// Help completes the names below the command that the words typed so far lead to.
std::vector<Candidate> completeHelp(const Command& root, std::span<const std::string> args) {
  std::vector<Candidate> candidates;
  const Found found = Find(root, args);
  // Once a typed word names no command, no deeper name can follow it, so nothing is offered.
  if (!CommandWords(found.rest).empty()) return candidates;
  for (const Command* child : found.command->ListedChildren()) {
    candidates.push_back({std::string(child->Name()), child->shortHelp});
  }
  return candidates;
}

std::unique_ptr<Command> helpCommand(const Command& root) {
  auto help = std::make_unique<Command>();
  help->use = "help [command]";
  help->shortHelp = "Help about any command";
  help->longHelp = "Help provides help for any command in the application.\nSimply type " +
                   std::string(root.Name()) + " help [path to command] for full details.";
  help->run = runHelp;
  // The completer gets only the words after "help", and resolves them from the root as a command
  // path.
  help->complete = [&root](std::span<const std::string> args) { return completeHelp(root, args); };
  return help;
}

// One row per shell: its script builder, the command that loads completions now and the one that
// installs them for every session; both load texts have @PROGRAM@ replaced in the long help.
struct Shell {
  std::string_view name;
  std::string (*script)(std::string_view program, Descriptions descriptions);
  std::string_view loadNow;
  std::string_view loadAlways;
};

// Fits BashScript to the shared signature; the descriptions choice is dropped because the bash
// script shows values only.
std::string bashScript(std::string_view program, Descriptions) {
  return BashScript(program);
}

// The order here is the order the shell subcommands are registered in; help still lists them
// sorted by name.
constexpr Shell kShells[] = {
    {"bash", bashScript, "source <(@PROGRAM@ completion bash)",
     "@PROGRAM@ completion bash > ~/.local/share/bash-completion/completions/@PROGRAM@"},
    {"fish", FishScript, "@PROGRAM@ completion fish | source",
     "@PROGRAM@ completion fish > ~/.config/fish/completions/@PROGRAM@.fish"},
    {"powershell", PowerShellScript,
     "@PROGRAM@ completion powershell | Out-String | Invoke-Expression",
     "add the line above to your PowerShell profile"},
    {"zsh", ZshScript, "source <(@PROGRAM@ completion zsh)",
     "@PROGRAM@ completion zsh > \"${fpath[1]}/_@PROGRAM@\"   (compinit must be enabled)"},
};

std::unique_ptr<Command> shellCommand(const Shell& shell, const Command& root) {
  const std::string program(root.Name());
  auto command = std::make_unique<Command>();
  command->use = std::string(shell.name);
  command->shortHelp = "Generate the autocompletion script for " + std::string(shell.name);
  command->longHelp = "Generate the autocompletion script for the " + std::string(shell.name) +
                      " shell.\n\nTo load completions in the current shell session:\n\n\t" +
                      util::ReplaceAll(shell.loadNow, "@PROGRAM@", program) +
                      "\n\nTo load completions for every new session, once:\n\n\t" +
                      util::ReplaceAll(shell.loadAlways, "@PROGRAM@", program) +
                      "\n\nA new shell session is needed for that to take effect.";
  command->args = NoArgs();
  command->flags = {{"no-descriptions", 0, "disable completion descriptions"}};
  // The script builder and the program name are copied into the closure, so the handler needs
  // neither the row nor the root when it runs.
  command->run = [script = shell.script,
                  program](const Call& call) -> std::expected<void, util::Error> {
    const auto descriptions =
        call.Flag("no-descriptions") ? Descriptions::hidden : Descriptions::shown;
    Write(call.streams.out, script(program, descriptions));
    return {};
  };
  return command;
}

std::unique_ptr<Command> completionCommand(const Command& root) {
  auto completion = std::make_unique<Command>();
  completion->use = "completion";
  completion->shortHelp = "Generate the autocompletion script for the specified shell";
  completion->longHelp = "Generate the autocompletion script for " + std::string(root.Name()) +
                         " for the specified shell.\nIt completes command names and the values "
                         "that commands accept; see each shell's help for how to load it.";
  completion->args = NoArgs();
  // The commands are owned first and linked after; moving a unique_ptr into the vector keeps each
  // Command at its heap address, so the raw pointers that AddCommands stores stay valid.
  for (const Shell& shell : kShells) completion->ownedChildren.push_back(shellCommand(shell, root));
  for (auto& shell : completion->ownedChildren) AddCommands(*completion, {shell.get()});
  return completion;
}

std::unique_ptr<Command> completeCommand(const Command& root) {
  auto complete = std::make_unique<Command>();
  complete->use = std::string(kCompleteCommand);
  // Hidden keeps it out of help and out of completion lists; with flag parsing off, a half-typed
  // flag such as "--no" reaches the handler as a positional word rather than being read as this
  // command's flag.
  complete->hidden = true;
  complete->disableFlagParsing = true;
  complete->run = [&root](const Call& call) -> std::expected<void, util::Error> {
    Write(call.streams.out, FormatCandidates(CompletionCandidates(root, call.args)));
    return {};
  };
  return complete;
}

void adopt(Command& root, std::unique_ptr<Command> child) {
  // The link is made through child.get() while child still holds the object; the move that follows
  // keeps the same object, so the link stays valid.
  AddCommands(root, {child.get()});
  root.ownedChildren.push_back(std::move(child));
}

}  // namespace

void AddBuiltinCommands(Command& root) {
  // An existing "help" child marks the built-ins as added. Execute calls this on every run that
  // stops at the root, and this check keeps later calls from adding them again.
  if (root.FindChild("help") != nullptr) return;
  adopt(root, helpCommand(root));
  adopt(root, completionCommand(root));
  adopt(root, completeCommand(root));
}

}  // namespace cmdline
