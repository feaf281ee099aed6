// The install layout as a Debian system uses it: after `cmake --install`, each shell finds the
// completion script in its own vendor directory by the command's name, man finds the pages, the
// menu lies beside the program, and nothing lands beside a board's own files.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/files.hpp"
#include "tests/support/process.hpp"

namespace {

using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::TempDir;

class InstallTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    staged_ = new TempDir;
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
    testing_support::WriteToolScript(bin_ / "drusk-control", board_.Path());
  }

  static std::string installed(const std::string& relative) {
    return staged_->Path() + "/usr/share/" + relative;
  }

  // Runs a shell command with the board's drusk-control first on the search path.
  testing_support::Outcome inShell(const std::vector<std::string>& command) {
    std::vector<std::string> args{"LC_ALL=C.UTF-8", "PATH=" + bin_.Path() + ":/usr/bin:/bin"};
    args.insert(args.end(), command.begin(), command.end());
    return RunProcess("/usr/bin/env", args);
  }

  static TempDir* staged_;
  TempDir board_;
  TempDir bin_;
};

TempDir* InstallTest::staged_ = nullptr;

TEST_F(InstallTest, OnlyTheUsrTreeIsInstalled) {
  EXPECT_EQ(testing_support::ListDirectory(staged_->Path()), "usr\n");
  EXPECT_EQ(testing_support::ListDirectory(staged_->Path() + "/usr"), "bin\nshare\n");
}

// bash-completion loads /usr/share/bash-completion/completions/NAME when NAME is first completed.
TEST_F(InstallTest, BashFindsTheScriptByTheCommandsName) {
  const std::string script = installed("bash-completion/completions/drusk-control");
  const auto outcome =
      inShell({"bash", "--norc", "-c",
               "source '" + script +
                   "'; COMP_WORDS=(drusk-control get-p); COMP_CWORD=1; __drusk_control_complete; "
                   "printf '%s\\n' \"${COMPREPLY[@]}\""});
  EXPECT_EQ(outcome.out, "get-pinout\n");
}

TEST_F(InstallTest, ZshAutoloadsTheScriptFromVendorCompletions) {
  const std::string output = bin_ / "zsh-candidates";
  inShell({"zsh", "-f", std::string(DRUSK_SOURCE_DIR) + "/tests/cli/shells/zsh_complete.zsh",
           installed("zsh/vendor-completions"), output, "drusk-control set-c"});
  EXPECT_EQ(ReadFile(output), "set-console\nset-custom-port\n");
}

TEST_F(InstallTest, FishLoadsTheScriptFromVendorCompletions) {
  const auto outcome =
      inShell({"fish", "--no-config", "-c",
               "set -p fish_complete_path '" + installed("fish/vendor_completions.d") +
                   "'; complete -C 'drusk-control get-p'"});
  EXPECT_EQ(outcome.out, "get-pinout\tВыводит текущую включенную распиновку\n");
}

TEST_F(InstallTest, ManFindsThePage) {
  const auto outcome =
      inShell({"env", "MANPATH=" + installed("man"), "MANWIDTH=80", "man", "drusk-control"});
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
  struct stat status {};
  ASSERT_EQ(stat(menu.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0755u);
  EXPECT_EQ(ReadFile(menu), ReadFile(std::string(DRUSK_SOURCE_DIR) + "/menu/drusk-config"));
}

}  // namespace
