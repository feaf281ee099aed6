// Completion as a user meets it: each shell loads the script that drusk-control writes and asks
// for candidates through its own completion machinery, which calls the program back.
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
using testing_support::WriteFile;
using testing_support::ZshCompletion;

// A board and a `drusk-control` on the search path that works on it.
class CompletionTest : public testing::Test {
 protected:
  // Each test gets a fresh copy of the example board and a `drusk-control` script in `bin_` that
  // acts on that board, so a test that rewrites or deletes a board file affects no other test.
  CompletionTest() {
    testing_support::CopyExampleBoard(board_.Path());
    testing_support::WriteToolScript(bin_ / "drusk-control", board_.Path());
  }

  // `/usr/bin/env` puts `bin_` at the front of PATH for the command it runs. The tool script is
  // then found before any other `drusk-control`, and the shells and system tools stay reachable
  // through /usr/bin and /bin.
  testing_support::Outcome inShell(const std::vector<std::string>& command) {
    std::vector<std::string> args{"PATH=" + bin_.Path() + ":/usr/bin:/bin"};
    args.insert(args.end(), command.begin(), command.end());
    return RunProcess("/usr/bin/env", args);
  }

  // Asks the tool itself for the script, just as a user would, and stores it in `bin_`. The file
  // name tells the variants apart: script("zsh", false) writes bin_/zsh-plain.completion, while
  // script("zsh") writes bin_/zsh.completion. Calling it again regenerates and overwrites the same
  // file, so each call reflects the control file as it is at that moment.
  std::string script(const std::string& shell, bool descriptions = true) {
    std::vector<std::string> args{"completion", shell};
    if (!descriptions) args.push_back("--no-descriptions");
    // Builds the words `drusk-control completion <shell>`, with `--no-descriptions` appended when
    // descriptions are off.
    const auto outcome = inShell([&] {
      std::vector<std::string> command{"drusk-control"};
      command.insert(command.end(), args.begin(), args.end());
      return command;
    }());
    const std::string path = bin_ / (shell + (descriptions ? "" : "-plain") + ".completion");
    WriteFile(path, outcome.out);
    return path;
  }

  // Candidates that bash offers at the end of `typed`.
  std::string bash(const std::string& typed) {
    // `--norc` keeps the user's startup files from adding or changing completions. The bash script
    // is always generated with descriptions, because bash lists bare candidates.
    return inShell({"bash", "--norc", "-c", BashCompletion(script("bash"), typed)}).out;
  }

  // What zsh offers at the end of each of `typed`, asked in one session.
  std::vector<std::string> zsh(const std::vector<std::string>& typed, bool descriptions) {
    // The session writes its answer for the n-th entry of `typed` to a file named n in `outputs`,
    // counting from 1. This loop reads those files back in the same order, so `offered[i]` belongs
    // to `typed[i]`.
    const TempDir outputs;
    inShell(ZshCompletion(script("zsh", descriptions), outputs.Path(), typed));
    std::vector<std::string> offered;
    for (std::size_t n = 1; n <= typed.size(); ++n) {
      offered.push_back(ReadFile(outputs / std::to_string(n)));
    }
    return offered;
  }

  // `complete -C` prints fish's candidates for the given line, each followed by a tab and its
  // description when the script has them. `typed` sits inside single quotes in the command, so it
  // must not contain one.
  std::string fish(const std::string& typed, bool descriptions = true) {
    return inShell({"fish", "--no-config", "-c",
                    "source '" + script("fish", descriptions) + "'; complete -C '" + typed + "'"})
        .out;
  }

  // Both directories are members, so both exist before the constructor body uses them, and each
  // lasts for the whole test.
  TempDir board_;
  TempDir bin_;
};

// What a shell offers when the user presses tab at the end of `typed`.
struct Offer {
  Shell shell;
  std::string typed;
  std::string candidates;  // one a line, each with its description where the shell shows them
  // Only fish rows read this; bash is always asked with descriptions on.
  bool descriptions = true;
};

// Adds a suffix to the name when descriptions are off. Otherwise two fish rows that differ only in
// that setting would print the same name.
void PrintTo(const Offer& offer, std::ostream* out) {
  testing_support::PrintShellAndWords(offer.shell, offer.typed, out);
  if (!offer.descriptions) *out << "-no-descriptions";
}

class ShellOffers : public CompletionTest, public testing::WithParamInterface<Offer> {
 protected:
  // Any shell other than bash goes to fish. zsh is asked through `ZshOffers` instead, because one
  // zsh session answers a whole list of lines.
  std::string complete(const Offer& offer) {
    return offer.shell == Shell::bash ? bash(offer.typed) : fish(offer.typed, offer.descriptions);
  }
};

// The comparison covers the whole output, so the order of candidates and the final newline both
// count.
TEST_P(ShellOffers, Exactly) {
  const Offer& offer = GetParam();
  EXPECT_EQ(complete(offer), offer.candidates);
}

// Command names are filtered by the typed prefix: "set-c" matches both set-console and
// set-custom-port. With descriptions off, fish prints the names without a tab.
INSTANTIATE_TEST_SUITE_P(
    CommandNames, ShellOffers,
    testing::Values(
        Offer{Shell::bash, "drusk-control get-p", "get-pinout\n"},
        Offer{Shell::bash, "drusk-control set-c", "set-console\nset-custom-port\n"},
        Offer{Shell::bash, "drusk-control completion ", "bash\nfish\npowershell\nzsh\n"},
        Offer{Shell::fish, "drusk-control get-p",
              "get-pinout\tВыводит текущую включенную распиновку\n"},
        Offer{Shell::fish, "drusk-control set-c", "set-console\nset-custom-port\n", false}),
    testing_support::NumberedAfterPrint{});

// Argument values come from the board's control file, not from a fixed list. For example,
// set-pinout offers pinouts 1 to 3 plus custom, and set-i2c-fast-mode offers true and false only
// for its second argument. A bare "\n" means bash was offered nothing, as for set-console here.
INSTANTIATE_TEST_SUITE_P(
    ValuesFromTheControlFile, ShellOffers,
    testing::Values(
        Offer{Shell::bash, "drusk-control set-pinout ", "1\n2\n3\ncustom\n"},
        Offer{Shell::bash, "drusk-control set-pinout c", "custom\n"},
        Offer{Shell::bash, "drusk-control get-custom-port ", "1\n2\n3\n"},
        Offer{Shell::bash, "drusk-control set-custom-port ", "1\n2\n3\n"},
        Offer{Shell::bash, "drusk-control get-i2c-fast-mode ", "1\n2\n3\n"},
        Offer{Shell::bash, "drusk-control set-i2c-fast-mode 2 ", "true\nfalse\n"},
        Offer{Shell::bash, "drusk-control set-kernel-log-level ", "0\n1\n2\n3\n4\n5\n6\n7\n"},
        Offer{Shell::bash, "drusk-control help get-c", "get-console\nget-custom-port\n"},
        Offer{Shell::bash, "drusk-control set-console ", "\n"},
        Offer{Shell::bash, "drusk-control set-pinout --he", "--help\n"},
        Offer{Shell::fish, "drusk-control set-pinout ",
              "1\tuart3 spi1\n2\tuart3 i2c2 pwm1\n3\tuart1 uart2 uart3\ncustom\tuart3 spi1\n"},
        Offer{Shell::fish, "drusk-control get-custom-port 3", "3\tинтерфейс не подключен\n"},
        Offer{Shell::fish, "drusk-control set-kernel-log-level 7", "7\tKERN_DEBUG\n"},
        Offer{Shell::fish, "drusk-control set-i2c-fast-mode 1 ", "true\nfalse\n", false}),
    testing_support::NumberedAfterPrint{});

// zsh's offers, asked in one session per script: starting an interactive zsh and its compinit
// costs far more than a completion.
struct ZshSession {
  bool descriptions;
  // Each pair is a typed line and the exact candidates expected for it, kept in the order the
  // session is asked.
  std::vector<std::pair<std::string, std::string>> offers;  // typed, candidates
};

void PrintTo(const ZshSession& session, std::ostream* out) {
  *out << (session.descriptions ? "with_descriptions" : "no_descriptions");
}

class ZshOffers : public CompletionTest, public testing::WithParamInterface<ZshSession> {};

// All typed lines go to one zsh session. The answers are then checked by index, and the typed line
// is printed on a mismatch so a failure names the line that went wrong.
TEST_P(ZshOffers, Exactly) {
  const ZshSession& session = GetParam();
  std::vector<std::string> typed;
  for (const auto& offer : session.offers) typed.push_back(offer.first);
  const std::vector<std::string> offered = zsh(typed, session.descriptions);
  for (std::size_t i = 0; i < typed.size(); ++i) {
    EXPECT_EQ(offered[i], session.offers[i].second) << typed[i];
  }
}

// One session uses the script with descriptions and one uses the script without, so each zsh
// script is loaded exactly once.
INSTANTIATE_TEST_SUITE_P(
    CommandNamesAndValues, ZshOffers,
    testing::Values(ZshSession{true,
                               {{"drusk-control get-p", "get-pinout\n"},
                                {"drusk-control set-pinout ", "1\n2\n3\ncustom\n"},
                                {"drusk-control help set-k", "set-kernel-log-level\n"}}},
                    ZshSession{false,
                               {{"drusk-control set-c", "set-console\nset-custom-port\n"},
                                {"drusk-control set-i2c-fast-mode 1 ", "true\nfalse\n"}}}),
    testing_support::NumberedAfterPrint{});

// Replaces the copied control file before any script is generated. Values are positions counted
// from that file: two pinouts give 1, 2 and custom, four custom ports give 1 to 4, and one
// i2c_fast_mode entry gives 1.
TEST_F(CompletionTest, ValuesFollowTheBoardsOwnControlFile) {
  WriteFile(board_ / "etc/drusk-control/drusk-control.yml",
            "pinout: [a, b]\ncustom_pinout: [x, y, z, w]\ni2c_fast_mode: [true]\n");
  EXPECT_EQ(bash("drusk-control set-pinout "), "1\n2\ncustom\n");
  EXPECT_EQ(bash("drusk-control get-custom-port "), "1\n2\n3\n4\n");
  EXPECT_EQ(bash("drusk-control set-i2c-fast-mode "), "1\n");
}

// Both scripts are written while the control file still exists, so only the completion call itself
// meets the missing file.
TEST_F(CompletionTest, AnUnloadableControlFileOffersNothingAndPrintsNothing) {
  const std::string bashScript = script("bash");
  const std::string fishScript = script("fish");
  std::remove((board_ / "etc/drusk-control/drusk-control.yml").c_str());
  // Calls the bash completion function directly with the line already split. COMP_CWORD=2 points
  // at the empty third word, the first argument of set-pinout. The echo prints how many candidates
  // were set, and 0 is expected.
  const std::string setup = "source '" + bashScript +
                            "'; COMP_WORDS=(drusk-control set-pinout ''); COMP_CWORD=2; "
                            "__drusk_control_complete; echo \"${#COMPREPLY[@]}\"";
  const auto outcome = inShell({"bash", "--norc", "-c", setup});
  EXPECT_EQ(outcome.out, "0\n");
  EXPECT_EQ(outcome.err, "");
  const auto fish =
      inShell({"fish", "--no-config", "-c",
               "source '" + fishScript + "'; complete -C 'drusk-control set-pinout '"});
  EXPECT_EQ(fish.out, "");
  EXPECT_EQ(fish.err, "");
}

// The powershell script is not run here. Its text is only searched for its registration with the
// shell and for the hidden command it calls back.
TEST_F(CompletionTest, PowerShellScriptRegistersACompleter) {
  const std::string text = ReadFile(script("powershell"));
  EXPECT_NE(text.find("Register-ArgumentCompleter -Native -CommandName 'drusk-control'"),
            std::string::npos);
  EXPECT_NE(text.find("__complete"), std::string::npos);
}

// The hidden callback must not appear in the root help, and typing its prefix must offer nothing.
TEST_F(CompletionTest, TheHiddenCommandIsNeverListed) {
  const auto help = inShell({"drusk-control", "--help"});
  EXPECT_EQ(help.out.find("__complete"), std::string::npos);
  EXPECT_EQ(bash("drusk-control __"), "\n");
}

}  // namespace
