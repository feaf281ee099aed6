/*
 * Holds the exact texts the command line prints, built from shared pieces so that each test
 * compares whole outputs byte for byte. The command list with the closing line forms the root
 * usage that `help` shows for an unknown topic. `kRootHelp` puts the root's flag block between
 * those same two pieces. `CommandUsage` builds the usage block of a command whose only flag is
 * help. The completion and help texts are written out whole.
 */
#pragma once

// The exact texts that the command line shows, shared by the tests of the command set.

#include <string>

namespace cli_texts {

// Commands are listed alphabetically in a column wide enough for the longest names, the two
// kernel-log-level commands, which get a single space. A longer command name would change the
// padding on every line.
inline const std::string kRootCommands =
    "Usage:\n"
    "  drusk-control [command]\n"
    "\n"
    "Available Commands:\n"
    "  completion           Generate the autocompletion script for the specified shell\n"
    "  get-boot-message     Выводит флаг, включен ли вывод сообщений загрузчика\n"
    "  get-console          Выводит текущий консольный порт\n"
    "  get-custom-port      Выводит интерфейс, подключенный к данной группе портов\n"
    "  get-i2c-fast-mode    Выводит, включен ли быстрый режим I2C\n"
    "  get-kernel-log-level Выводит уровень логирования ядра\n"
    "  get-pinout           Выводит текущую включенную распиновку\n"
    "  help                 Help about any command\n"
    "  set-boot-message     Устанавливает флаг, включен ли вывод сообщений загрузчика\n"
    "  set-console          Устанавливает текущий консольный порт\n"
    "  set-custom-port      Устанавливает интерфейс для данной группы портов\n"
    "  set-i2c-fast-mode    Включает или отключает быстрый режим I2C\n"
    "  set-kernel-log-level Устанавливает уровень логирования ядра Linux\n"
    "  set-pinout           Устанавливает pinout\n";

// The leading newline leaves a blank line between this line and whatever block comes before it.
inline const std::string kRootClosingLine =
    "\nUse \"drusk-control [command] --help\" for more information about a command.\n";

// The root's usage as `help` shows it for an unknown topic, before the root's flag exists.
inline const std::string kRootUsageWithoutFlags = kRootCommands + kRootClosingLine;

// The same list and closing line as the flagless usage, with the root's help flag block between
// them.
inline const std::string kRootHelp =
    kRootCommands + "\nFlags:\n  -h, --help   help for drusk-control\n" + kRootClosingLine;

// The usage block of one of the twelve commands, given its use line and name.
inline std::string CommandUsage(const std::string& useLine, const std::string& name) {
  // For example, CommandUsage("set-pinout [pinout]", "set-pinout") gives "Usage:\n  drusk-control
  // set-pinout [pinout] [flags]\n\nFlags:\n  -h, --help   help for set-pinout\n".
  return "Usage:\n  drusk-control " + useLine + " [flags]\n\nFlags:\n  -h, --help   help for " +
         name + "\n";
}

// Written out whole because the completion group lists its own subcommands and ends with its own
// pointer to --help.
inline const std::string kCompletionHelp =
    "Generate the autocompletion script for drusk-control for the specified shell.\n"
    "It completes command names and the values that commands accept; see each shell's help for "
    "how to load it.\n"
    "\n"
    "Usage:\n"
    "  drusk-control completion [command]\n"
    "\n"
    "Available Commands:\n"
    "  bash        Generate the autocompletion script for bash\n"
    "  fish        Generate the autocompletion script for fish\n"
    "  powershell  Generate the autocompletion script for powershell\n"
    "  zsh         Generate the autocompletion script for zsh\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for completion\n"
    "\n"
    "Use \"drusk-control completion [command] --help\" for more information about a command.\n";

inline const std::string kHelpHelp =
    "Help provides help for any command in the application.\n"
    "Simply type drusk-control help [path to command] for full details.\n"
    "\n"
    "Usage:\n"
    "  drusk-control help [command] [flags]\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for help\n";

}  // namespace cli_texts
