/*
 * Builds the drusk-control(1) manual page in roff as one string. DruskControlManPage writes the
 * .TH header and then concatenates the sections in a fixed order, each built by a helper from .PP,
 * .TP and indented unfilled blocks. Prose goes through Roff, and names go through ManBold. The
 * synopsis and the command list come from the registered command records under root. The file
 * paths and the command name come from cfg and root.CommandPath(), so the page follows whatever
 * those hold. Section bodies must end in a line feed, because section adds none after the body.
 */
#include "tools/man_page_text.hpp"

#include <initializer_list>
#include <utility>
#include <vector>

#include "internal/cmdline/man_page.hpp"

namespace docs {

namespace {

using cmdline::ManBold;
using cmdline::ManItalic;
using cmdline::Roff;

// Adds no line feed after the body, so the body must already end in one. paragraph, tagged and
// typed all do, and the NAME section appends its own.
std::string section(std::string_view title, std::string_view body) {
  return ".SH " + std::string(title) + "\n" + std::string(body);
}

// The text is used as it is, so callers pass roff that Roff or ManBold has already escaped.
std::string paragraph(std::string_view roff) {
  return ".PP\n" + std::string(roff) + "\n";
}

// With .TP, the first line after the macro is the tag and the body is indented below it.
std::string tagged(std::string_view tag, std::string_view roff) {
  return ".TP\n" + std::string(tag) + "\n" + std::string(roff) + "\n";
}

// Command lines shown as typed, indented and unfilled.
std::string typed(std::initializer_list<std::string_view> lines) {
  // .RS 4 indents the block by four, and .nf keeps each line as typed instead of filling them
  // together. .fi and .RE are closed in the reverse order of opening, so later paragraphs return
  // to normal filling and margin.
  std::string text = ".PP\n.RS 4\n.nf\n";
  for (std::string_view line : lines) text += ManBold(line) + "\n";
  return text + ".fi\n.RE\n";
}

// The paths from cfg are spliced into the prose before Roff runs, so they are escaped along with
// the sentences around them.
std::string description(const cmdline::Command& root, const config::Config& cfg) {
  const std::string name = ManBold(root.CommandPath());
  return paragraph(name +
                   Roff(" reads and changes the set-up of a single-board computer as its "
                        "configuration files record it: which predefined pin-out is active, "
                        "which interface is attached to each custom port group, whether "
                        "each of the three I2C buses runs in fast mode, the console port, "
                        "the kernel log level and whether boot-loader messages are shown.")) +
         paragraph(Roff("Each invocation runs one command. A get command prints one value and a "
                        "line break on standard output; a set command changes one or more of the "
                        "files listed under FILES and prints nothing. A changed file is replaced "
                        "as a whole and keeps its owner, permission bits and extended attributes; "
                        "a file that would get the bytes it holds already is not written at all. "
                        "The files belong to root, so the tool is normally run as root.")) +
         paragraph(Roff("Set commands run one at a time: a set that finds another running waits "
                        "for it, says so after a second and gives up after a minute, having "
                        "changed nothing. Nothing else waits.")) +
         paragraph(Roff("Every invocation first loads the control file " + cfg.DruskControlPath +
                        " and the boot environment file " + cfg.DruskEnvPath +
                        ", before it looks at the command line: when either cannot be loaded, "
                        "the tool reports that and ends, even when only help was asked for. The "
                        "six state files are read and written only by the commands that need "
                        "them, and must already exist: the tool never creates them.")) +
         paragraph(Roff("Help and usage texts, and the parser's error messages, are in English; "
                        "the commands' own texts and error messages are in Russian. Numbers "
                        "(pin-out, custom port group, I2C bus) count from 1. A negative number "
                        "must follow ") +
                   ManBold("--") + Roff(", or it reads as an unknown flag.")) +
         paragraph(Roff("Completion for bash, zsh and fish is installed with the package and "
                        "completes command names and the values that commands accept; ") +
                   ManBold(root.CommandPath() + " completion") + " " + ManItalic("shell") +
                   Roff(" prints the script for a shell."));
}

// The rows appear in the page in this order, each as a tagged paragraph. The examplesDir given at
// build time is joined into the control-file row.
std::string files(const config::Config& cfg, std::string_view examplesDir) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {cfg.DruskEnvPath,
       "The boot environment file: key=value lines that the boot loader reads. The tool reads and "
       "sets the keys console, loglevel and overlays, and writes the other lines back. The "
       "overlays line combines the maximum-frequency token, the throttling-profile token, the "
       "interface overlays of the active pin-out and the I2C fast-mode tokens."},
      {cfg.DruskControlPath,
       "The control file, a YAML document of three lists: pinout (the interface overlays of each "
       "predefined pin-out, numbered from 1), custom_pinout (the interface attached to each "
       "custom port group, \"\" for none) and i2c_fast_mode (true or false for each I2C bus; "
       "set-i2c-fast-mode needs buses 1 to 3). Every set-custom-port and set-i2c-fast-mode "
       "rewrites the whole file in one form, dropping comments and other keys: the three keys in "
       "this order, each alone on its line and followed by its items, one a line, each as four "
       "blanks, a hyphen, a blank and the value; a text that YAML would read as something else "
       "(\"\", \"1\", \"yes\") in double quotes, one with a blank at either end or a colon "
       "followed by a blank in single quotes. A file written in that form is changed by a set "
       "only where the set changes it. An example board's files, in that form, are in " +
           std::string(examplesDir) + "."},
      {cfg.PinoutPath, "State file: the active pin-out, a pin-out number or custom."},
      {cfg.DruskBootMessagePath,
       "State file: whether boot-loader messages are shown, as set-boot-message was given it."},
      {cfg.BoardVersionPath, "State file: the board's version."},
      {cfg.ThrottlingProfilePath, "State file: the throttling profile."},
      {cfg.MaximumFrequencyPath, "State file: the maximum frequency, such as 1.368 GHz."},
      {cfg.JumperStatusPath, "State file: the jumper status, 1 or 0."},
      {cfg.RunLockPath,
       "The lock that a set command holds while it runs, so that two never overlap, and that other "
       "runs wait for briefly; made by the first set, in a directory that only root may enter."},
  };
  std::string text;
  // The path becomes the bold tag and the description becomes the escaped body.
  for (const auto& [path, what] : rows) text += tagged(ManBold(path), Roff(what));
  return text;
}

// Statuses 0, 1 and 2, each as a bold tag with its explanation.
std::string exitStatus() {
  return tagged(ManBold("0"), Roff("The command ran, or help or a completion script was shown.")) +
         tagged(ManBold("1"),
                Roff("A file could not be loaded, an argument could not be converted, the "
                     "command's operation failed, or its output could not be written. One line "
                     "with the local date and time and the "
                     "message is printed on standard error. A set command that changes two "
                     "files checks all it can before it writes either; when the second write "
                     "itself fails (a full or read-only file system), the first file stays "
                     "written.")) +
         tagged(ManBold("2"),
                Roff("The command line was wrong: an unknown command, flag or help topic, a "
                     "malformed flag, too few arguments or an invalid log level. The parser "
                     "prints the error and the usage on standard error; nothing runs and no "
                     "file is touched."));
}

// Every example line starts with the command path and a blank, for example "drusk-control
// set-pinout 2" when the path is drusk-control.
std::string examples(const cmdline::Command& root) {
  const std::string program = std::string(root.CommandPath()) + " ";
  return paragraph(Roff("Show the active pin-out and the interface of custom port group 1:")) +
         typed({program + "get-pinout", program + "get-custom-port 1"}) +
         paragraph(Roff("Choose predefined pin-out 2; its interface overlays replace those in "
                        "the overlays line:")) +
         typed({program + "set-pinout 2"}) +
         paragraph(Roff("Attach pwm1 to custom port group 3 and make the custom port groups the "
                        "active pin-out:")) +
         typed({program + "set-custom-port 3 pwm1", program + "set-pinout custom"}) +
         paragraph(Roff("Run I2C bus 2 in fast mode and set the kernel log level to 7:")) +
         typed({program + "set-i2c-fast-mode 2 true", program + "set-kernel-log-level 7"}) +
         paragraph(Roff("Show the help of one command:")) + typed({program + "help set-pinout"});
}

}  // namespace

std::string DruskControlManPage(const cmdline::Command& root, const config::Config& cfg,
                                const ManPageFacts& facts) {
  // Only ASCII a to z are upper-cased; any other byte is kept. For example, "drusk-control"
  // becomes "DRUSK-CONTROL" before Roff escapes it for the title.
  const std::string program(root.CommandPath());
  std::string upper = program;
  for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  // The .TH arguments are the upper-cased title, section 1, the date, the quoted footer "program
  // version", and "User Commands". .nh and .ad l come before the first .SH so that they govern the
  // whole page.
  return ".TH " + Roff(upper) + " 1 " + Roff(facts.date) + " \"" + Roff(program) + " " +
         Roff(facts.version) + "\" \"User Commands\"\n" +
         // Paths and command names are full of hyphens: break lines only at blanks.
         ".nh\n.ad l\n" +
         section("NAME", Roff(program + " - read and change the set-up of a Drusk board") + "\n") +
         section("SYNOPSIS", cmdline::ManSynopsis(root)) +
         section("DESCRIPTION", description(root, cfg)) +
         section("COMMANDS", cmdline::ManCommands(root)) +
         section("FILES", files(cfg, facts.examplesDir)) + section("EXIT STATUS", exitStatus()) +
         section("EXAMPLES", examples(root));
}

}  // namespace docs
