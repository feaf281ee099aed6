// The documents written at build time against the program itself: the completion scripts are
// what `drusk-control completion SHELL` prints, and the manual page shows every command that help
// lists and every file that the program reads.
#include <gtest/gtest.h>

#include "internal/cmdline/man_page.hpp"
#include "internal/config/config.hpp"
#include "tests/support/files.hpp"
#include "tests/support/process.hpp"

namespace {

using testing_support::ReadFile;
using testing_support::RunTool;

class DocsTest : public testing::Test {
 protected:
  // Each test gets its own copy of the example board, so RunTool reads that board's files.
  DocsTest() { testing_support::CopyExampleBoard(root_.Path()); }

  static std::string document(const std::string& name) {
    // Reads a document generated at build time from the directory that the DRUSK_DOCS_DIR macro
    // names.
    return ReadFile(std::string(DRUSK_DOCS_DIR) + "/" + name);
  }

  testing_support::TempDir root_;
};

TEST_F(DocsTest, CompletionScriptsAreWhatTheProgramPrints) {
  const std::pair<std::string, std::string> rows[] = {
      {"bash", "drusk-control.bash"}, {"zsh", "_drusk-control"}, {"fish", "drusk-control.fish"}};
  for (const auto& [shell, file] : rows) {
    const auto printed = RunTool(root_.Path(), {"completion", shell});
    ASSERT_EQ(printed.status, 0) << shell;
    // The shipped script must equal the tool's output byte for byte, so regenerating one without
    // the other fails here.
    EXPECT_EQ(document(file), printed.out) << shell;
  }
}

TEST_F(DocsTest, ManPageShowsEveryCommandThatHelpLists) {
  const std::string help = RunTool(root_.Path(), {"--help"}).out;
  const std::string page = document("drusk-control.1");
  const std::size_t listStart = help.find("Available Commands:\n");
  ASSERT_NE(listStart, std::string::npos) << help;
  // Starts at the line after the header. The list ends at the first empty line, where the next
  // newline lies at lineStart itself and stops the loop.
  std::size_t lineStart = help.find('\n', listStart) + 1;
  int commands = 0;
  for (std::size_t end; (end = help.find('\n', lineStart)) != lineStart; lineStart = end + 1) {
    const std::string line = help.substr(lineStart, end - lineStart);  // "  name   short help"
    // The search starts at column 2, past the indent, so the name ends at its first following
    // space.
    const std::size_t nameEnd = line.find(' ', 2);
    const std::string name = line.substr(2, nameEnd - 2);
    // The short help starts at the first non-space after the name's padding.
    const std::string shortHelp = line.substr(line.find_first_not_of(' ', nameEnd));
    // The page must show each command in bold as "drusk-control NAME", with roff escaping applied.
    EXPECT_NE(page.find("\\fB" + cmdline::Roff("drusk-control " + name)), std::string::npos)
        << name;
    EXPECT_NE(page.find(cmdline::Roff(shortHelp)), std::string::npos) << name;
    ++commands;
  }
  // Pins the listing to 14 commands. Adding one means updating the manual page and this count.
  EXPECT_EQ(commands, 14);
}

TEST_F(DocsTest, ManPageNamesEveryFileOfTheBoard) {
  const config::Config cfg = config::DefaultConfig();
  const std::string page = document("drusk-control.1");
  for (const std::string* path :
       {&cfg.BoardVersionPath, &cfg.ThrottlingProfilePath, &cfg.PinoutPath,
        &cfg.MaximumFrequencyPath, &cfg.JumperStatusPath, &cfg.DruskEnvPath, &cfg.DruskControlPath,
        &cfg.DruskBootMessagePath, &cfg.RunLockPath}) {
    // Each path must head a .TP paragraph as a bold tag on its own line.
    EXPECT_NE(page.find(".TP\n\\fB" + cmdline::Roff(*path) + "\\fR\n"), std::string::npos) << *path;
  }
}

}  // namespace
