/*
 * Checks two things: how text is escaped for roff, and how ManCommands renders a command tree as
 * man page entries.
 */
#include "internal/cmdline/man_page.hpp"

#include <gtest/gtest.h>

namespace {

using cmdline::Command;

// A handler that does nothing and succeeds. Commands given it have a run, unlike `root_` and
// `group_`.
std::expected<void, util::Error> runNothing(const cmdline::Call&) {
  return {};
}

// Hyphens become \-, and a backslash becomes \e. A "." or "'" at the start of any line gets a \&
// prefix, but not in the middle of a line. Each non-ASCII character becomes one \[u...] escape of
// its code point, and an invalid byte becomes \[uFFFD].
TEST(Roff, PrintsTheTextAsItIs) {
  struct Row {
    std::string text, roff;
  };
  const Row rows[] = {
      {"plain words", "plain words"},
      {"set-pinout --help", "set\\-pinout \\-\\-help"},
      {"a\\b", "a\\eb"},
      {".TH at the start", "\\&.TH at the start"},
      {"'quote at the start", "\\&'quote at the start"},
      {"mid.dle and it's", "mid.dle and it's"},
      {"one\n.two\n'three", "one\n\\&.two\n\\&'three"},
      {"Устанавливает pinout",
       "\\[u0423]\\[u0441]\\[u0442]\\[u0430]\\[u043D]\\[u0430]\\[u0432]"
       "\\[u043B]\\[u0438]\\[u0432]\\[u0430]\\[u0435]\\[u0442] pinout"},
      {"\xF0\x9F\x99\x82", "\\[u1F642]"},
      {"bad \xFF byte", "bad \\[uFFFD] byte"},
  };
  for (const Row& row : rows) EXPECT_EQ(cmdline::Roff(row.text), row.roff) << row.text;
}

// A root with a command taking arguments, a hidden one and a group whose command has a flag.
class ManCommandsTest : public testing::Test {
 protected:
  // Links `set_`, `hidden_` and `group_` under `root_`, and `leaf_` under `group_`.
  ManCommandsTest() {
    cmdline::AddCommands(root_, {&set_, &hidden_, &group_});
    cmdline::AddCommands(group_, {&leaf_});
  }

  Command root_{.use = "tool"};
  Command set_{.use = "set-port [port] [interface]", .shortHelp = "Sets", .run = runNothing};
  Command hidden_{.use = "__secret", .run = runNothing, .hidden = true};
  Command group_{.use = "group", .shortHelp = "Group of things"};
  Command leaf_{.use = "leaf",
                .shortHelp = "A leaf",
                .run = runNothing,
                .flags = {{"no-frills", 0, "plain output"}}};
};

// The hidden command is left out. Entries are sorted by their full name, so the group comes before
// set-port even though it was added after it. A group without a run shows [command]. Use-line
// arguments are set in italics, and a command's flags appear both on its line and in an indented
// list below it.
TEST_F(ManCommandsTest, ListsEveryCommandWithItsFullUseLine) {
  EXPECT_EQ(cmdline::ManCommands(root_),
            ".TP\n\\fBtool group\\fR [\\fIcommand\\fR]\nGroup of things\n"
            ".TP\n\\fBtool group leaf\\fR [\\fB\\-\\-no\\-frills\\fR]\nA leaf\n"
            ".RS\n.TP\n\\fB\\-\\-no\\-frills\\fR\nplain output\n.RE\n"
            ".TP\n\\fBtool set\\-port\\fR [\\fIport\\fR] [\\fIinterface\\fR]\nSets\n");
}

}  // namespace
