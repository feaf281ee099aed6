/*
 * Builds the drusk-config(1) manual page in roff as one string. Only the version and the date
 * vary. The drusk-control command names written here are literals, not taken from command records.
 * DruskConfigManPage writes the .TH header and then joins the sections in order. Each section
 * comes from a helper that returns .PP or .TP paragraphs, with prose passed through Roff and names
 * through ManBold. As in the drusk-control page, section adds no line feed after its body, so
 * every body ends in one.
 */
#include "tools/menu_man_page_text.hpp"

#include <utility>
#include <vector>

#include "internal/cmdline/man_page.hpp"

namespace docs {

namespace {

using cmdline::ManBold;
using cmdline::Roff;

// Pairs of a tag and its paragraph, as tagged paragraphs.
std::string tagged(const std::vector<std::pair<std::string, std::string>>& rows) {
  // Each row becomes a .TP with its tag on the first line and its body on the next. Tags and
  // bodies are used as they are, so callers pass them already wrapped in ManBold or Roff.
  std::string text;
  for (const auto& [tag, body] : rows) text += ".TP\n" + tag + "\n" + body + "\n";
  return text;
}

std::string paragraph(std::string_view roff) {
  return ".PP\n" + std::string(roff) + "\n";
}

// Prefixes the program name and bolds the whole call, so "set-pinout" shows as a bold
// "drusk-control set-pinout".
std::string command(std::string_view words) {
  return ManBold("drusk-control " + std::string(words));
}

// Three paragraphs: what the menu changes and through which tool, what it needs to start, and when
// a change takes effect.
std::string description() {
  return paragraph(ManBold("drusk-config") +
                   Roff(" shows the set-up of the board in a menu and changes it: the active "
                        "pin-out, the interfaces of the custom port groups, the I2C fast mode of "
                        "each bus, the console port, the kernel log level and whether boot-loader "
                        "messages are shown. It reads every value with a get command and changes "
                        "it with a set command of the ") +
                   ManBold("drusk-control") +
                   Roff(" found on PATH, so the menu and the command line always agree; it "
                        "reads and writes no file itself.")) +
         paragraph(Roff("It runs as root in a terminal of at least 76 columns and 18 rows, and "
                        "says in one line on standard error why it does not start when one of "
                        "these is missing. Its texts are Russian, like those of drusk-control.")) +
         paragraph(Roff("A change is made as soon as its dialog is left with OK. Cancel or Esc "
                        "leaves a dialog without changing anything. When a command fails, its "
                        "message is shown in a message box, nothing else is changed and the menu "
                        "goes on."));
}

// The tags are the main menu's lines, in the order the menu lists them. Each body names the
// drusk-control command that the line runs.
std::string menu() {
  return paragraph(Roff("The main menu has one line per setting, each with its current value:")) +
         tagged({
             {ManBold("Распиновка"),
              Roff("A radio list of the pin-outs that the control file offers, each with its "
                   "interface overlays, and custom, with the interfaces of the custom port "
                   "groups; the active one is selected. OK runs ") +
                  command("set-pinout") + Roff(" with the one chosen.")},
             {ManBold("Группы портов"),
              Roff("The custom port groups with their interfaces. Choosing one opens an input "
                   "box with its interface, empty for none; a changed text is set with ") +
                  command("set-custom-port") +
                  Roff(". The groups take effect when custom is chosen as the pin-out.")},
             {ManBold("Быстрый режим I2C"),
              Roff("A check list of the I2C buses, marked where fast mode is on. OK runs ") +
                  command("set-i2c-fast-mode") +
                  Roff(" for each bus whose mark changed, and no "
                       "other.")},
             {ManBold("Консольный порт"),
              Roff("An input box with the console port; a changed text is set with ") +
                  command("set-console") + Roff(".")},
             {ManBold("Уровень логирования ядра"),
              Roff("A radio list of the levels 0 to 7 with the kernel's names, KERN_EMERG to "
                   "KERN_DEBUG; another level is set with ") +
                  command("set-kernel-log-level") + Roff(".")},
             {ManBold("Сообщения загрузчика"),
              Roff("A yes/no question; an answer that differs from the current value is set "
                   "with ") +
                  command("set-boot-message") + Roff(" as true or false.")},
             {ManBold("Готово"),
              Roff("Ends the menu, as Esc in the main menu does. When the pin-out, the I2C fast "
                   "mode, the console port or the kernel log level changed, it first asks "
                   "whether to reboot now, since the boot loader reads them at start; yes runs ") +
                  ManBold("reboot") + Roff(".")},
         });
}

// One tagged line per key or key pair.
std::string keys() {
  return tagged({
      {ManBold("Up") + ", " + ManBold("Down"), Roff("move in a list")},
      {ManBold("Space"), Roff("selects or marks an entry of a radio or check list")},
      {ManBold("Tab"), Roff("moves between the list or input field and the buttons")},
      {ManBold("Enter"), Roff("presses the button in focus; in a list, OK")},
      {ManBold("Esc"), Roff("leaves the dialog without a change")},
  });
}

// PATH is the only variable the page lists, since the three programs are found through it.
std::string environment() {
  return tagged({{ManBold("PATH"),
                  Roff("where drusk-control, whiptail and reboot are found. The menu runs "
                       "whiptail under the locale C.UTF-8, so it draws its texts the same "
                       "whatever the locale of the session; the terminal must show UTF-8.")}});
}

// Status 0 for a normal end or help, and 1 for each way the menu can fail to start.
std::string exitStatus() {
  return tagged({
      {ManBold("0"),
       Roff("The menu ended, or --help showed the usage. After yes to the reboot question the "
            "status is that of reboot.")},
      {ManBold("1"),
       Roff("The menu did not start: there was no terminal on standard input or output, the "
            "user was not root, the terminal was too small, an unknown argument was given, or "
            "whiptail or drusk-control could not be found.")},
  });
}

// Each section number follows the bold name as plain text, for example drusk-control(1).
std::string seeAlso() {
  return paragraph(ManBold("drusk-control") + "(1), " + ManBold("whiptail") + "(1), " +
                   ManBold("reboot") + "(8)");
}

// As in the other page, the body is appended with no line feed, so it must supply its own.
std::string section(std::string_view title, std::string_view body) {
  return ".SH " + std::string(title) + "\n" + std::string(body);
}

}  // namespace

std::string DruskConfigManPage(std::string_view version, std::string_view date) {
  // The title and the footer name are written with the hyphen already escaped as "\-" and do not
  // pass through Roff; only the date and the version are escaped here.
  return ".TH DRUSK\\-CONFIG 1 " + Roff(date) + " \"drusk\\-config " + Roff(version) +
         "\" \"User Commands\"\n" +
         // Paths and command names are full of hyphens: break lines only at blanks.
         ".nh\n.ad l\n" +
         section("NAME", Roff("drusk-config - a menu to read and change the set-up of a Drusk "
                              "board") +
                             "\n") +
         section("SYNOPSIS",
                 ManBold("drusk-config") + "\n.br\n" + ManBold("drusk-config --help") + "\n") +
         section("DESCRIPTION", description()) + section("MENU", menu()) + section("KEYS", keys()) +
         section("ENVIRONMENT", environment()) + section("EXIT STATUS", exitStatus()) +
         section("SEE ALSO", seeAlso());
}

}  // namespace docs
