// The install layout as a Debian system uses it: after `cmake --install`, each shell finds the
// completion script in its own vendor directory by the command's name, man finds the pages, the
// menu lies beside the program, and nothing lands beside a board's own files.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/files.hpp"
#include "tests/support/process.hpp"
#include "tests/support/shells.hpp"
#include "tests/support/test_names.hpp"

namespace {

using testing_support::BashCompletion;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::Shell;
using testing_support::TempDir;
using testing_support::ZshCompletion;

class InstallTest : public testing::Test {
 protected:
  // Installs once for the whole suite into a staged prefix, and every test reads that same tree.
  static void SetUpTestSuite() {
    // Kept static and created with new so the tree outlives each test; TearDownTestSuite removes
    // it.
    staged_ = new TempDir;
    // DRUSK_CMAKE and DRUSK_BUILD_DIR are build-time macros: the cmake binary and the build tree
    // to install.
    const auto install = RunProcess(
        DRUSK_CMAKE, {"--install", DRUSK_BUILD_DIR, "--prefix", staged_->Path() + "/usr"});
    ASSERT_EQ(install.status, 0) << install.out << install.err;
  }
  static void TearDownTestSuite() {
    delete staged_;
    staged_ = nullptr;
  }

  InstallTest() {
    testing_support::CopyExampleBoard(board_.Path());
    // Puts a drusk-control in bin_, built with the board copy's path, for the shells to find by
    // name.
    testing_support::WriteToolScript(bin_ / "drusk-control", board_.Path());
  }

  static std::string installed(const std::string& relative) {
    // Maps a path under share to the staged tree; for example, installed("man") gives
    // STAGED/usr/share/man.
    return staged_->Path() + "/usr/share/" + relative;
  }

  // Runs a shell command with the board's drusk-control first on the search path.
  testing_support::Outcome inShell(const std::vector<std::string>& command) {
    // A fixed UTF-8 locale keeps the Cyrillic descriptions and man's output the same whatever the
    // caller's environment. PATH holds only bin_ and the system directories.
    std::vector<std::string> args{"LC_ALL=C.UTF-8", "PATH=" + bin_.Path() + ":/usr/bin:/bin"};
    args.insert(args.end(), command.begin(), command.end());
    // env sets the variables and runs the command with no shell in between.
    return RunProcess("/usr/bin/env", args);
  }

  static TempDir* staged_;
  TempDir board_;
  TempDir bin_;
};

TempDir* InstallTest::staged_ = nullptr;

TEST_F(InstallTest, OnlyTheUsrTreeIsInstalled) {
  // The staged root must hold only usr, and usr only bin and share, so nothing goes under etc or
  // beside board files.
  EXPECT_EQ(testing_support::ListDirectory(staged_->Path()), "usr\n");
  EXPECT_EQ(testing_support::ListDirectory(staged_->Path() + "/usr"), "bin\nshare\n");
}

// What a shell offers at the end of `typed` with the installed script where it looks for it.
struct InstalledOffer {
  Shell shell;
  std::string typed;
  std::string candidates;
};

// Names each case by its shell and typed words in test listings.
void PrintTo(const InstalledOffer& offer, std::ostream* out) {
  testing_support::PrintShellAndWords(offer.shell, offer.typed, out);
}

class InstalledScript : public InstallTest, public testing::WithParamInterface<InstalledOffer> {
 protected:
  std::string complete(const InstalledOffer& offer) {
    switch (offer.shell) {
      case Shell::bash:
        // bash-completion loads completions/NAME when NAME is first completed.
        return inShell({"bash", "--norc", "-c",
                        BashCompletion(installed("bash-completion/completions/drusk-control"),
                                       offer.typed)})
            .out;
      // zsh writes the candidates for each typed line into files under outputs; the file named 1
      // holds the first line's.
      case Shell::zsh: {
        const TempDir outputs;
        inShell(ZshCompletion(installed("zsh/vendor-completions"), outputs.Path(), {offer.typed}));
        return ReadFile(outputs / "1");
      }
      // fish leaves the switch to the return below, so every shell value reaches a return.
      case Shell::fish:
        break;
    }
    // set -p puts the vendor directory first in fish_complete_path. complete -C then prints the
    // candidates for the typed line, loading the script by the command's name.
    return inShell({"fish", "--no-config", "-c",
                    "set -p fish_complete_path '" + installed("fish/vendor_completions.d") +
                        "'; complete -C '" + offer.typed + "'"})
        .out;
  }
};

TEST_P(InstalledScript, IsFoundByTheCommandsName) {
  const InstalledOffer& offer = GetParam();
  EXPECT_EQ(complete(offer), offer.candidates);
}

// bash prints bare names, while fish adds each description after a tab. The zsh case expects both
// set- commands that share the prefix.
INSTANTIATE_TEST_SUITE_P(
    Shells, InstalledScript,
    testing::Values(InstalledOffer{Shell::bash, "drusk-control get-p", "get-pinout\n"},
                    InstalledOffer{Shell::zsh, "drusk-control set-c",
                                   "set-console\nset-custom-port\n"},
                    InstalledOffer{Shell::fish, "drusk-control get-p",
                                   "get-pinout\tВыводит текущую включенную распиновку\n"}),
    testing_support::NumberedAfterPrint{});

TEST_F(InstallTest, ManFindsThePage) {
  const auto outcome =
      inShell({"env", "MANPATH=" + installed("man"), "MANWIDTH=80", "man", "drusk-control"});
  // Empty standard error means man found and formatted the page without complaint.
  EXPECT_EQ(outcome.err, "");
  EXPECT_NE(outcome.out.find("drusk-control set-pinout [pinout]\n"), std::string::npos)
      << outcome.out;
}

TEST_F(InstallTest, ManFindsTheMenusPage) {
  const auto outcome =
      inShell({"env", "MANPATH=" + installed("man"), "MANWIDTH=80", "man", "drusk-config"});
  EXPECT_EQ(outcome.err, "");
  EXPECT_NE(outcome.out.find("Уровень логирования ядра"), std::string::npos) << outcome.out;
}

TEST_F(InstallTest, TheMenuIsInstalledBesideTheProgram) {
  const std::string menu = staged_->Path() + "/usr/bin/drusk-config";
  // The menu must be installed with exactly mode 0755; the 07777 mask keeps the set-id and sticky
  // bits in the comparison.
  EXPECT_EQ(testing_support::StatusOf(menu).st_mode & 07777, 0755u);
  // The installed menu must be a byte-for-byte copy of the source file.
  EXPECT_EQ(ReadFile(menu), ReadFile(std::string(DRUSK_SOURCE_DIR) + "/menu/drusk-config"));
}

}  // namespace
