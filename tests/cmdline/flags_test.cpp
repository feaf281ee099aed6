/*
 * Checks how ParseFlags splits words into positional arguments and flags that end up on, using a
 * command whose only flag besides help is no-descriptions. Each table row gives the words and
 * either the expected split or the exact error text, and the parse result is read as an expected
 * value. A separate test checks that FlagsOf lists the help flag first.
 */
#include "internal/cmdline/flags.hpp"

#include <gtest/gtest.h>

#include "tests/support/test_names.hpp"

namespace {

using cmdline::Command;

struct FlagsRow {
  std::vector<std::string> args;
  std::vector<std::string> positional;
  std::vector<std::string> on;
  // `on` names the flags that are true after all words are read: "--help --help=0" leaves it
  // empty, because the later word switches the flag back off.
  std::string error;  // empty when parsing succeeds
};

// Names each row after its words in test listings.
void PrintTo(const FlagsRow& row, std::ostream* out) {
  for (const auto& arg : row.args) *out << "[" << arg << "]";
}

class ParseFlagsTest : public testing::TestWithParam<FlagsRow> {};

TEST_P(ParseFlagsTest, SplitsFlagsFromArguments) {
  Command command{.use = "shell",
                  .flags = {{"no-descriptions", 0, "disable completion descriptions"}}};
  const FlagsRow& row = GetParam();
  const auto parsed = cmdline::ParseFlags(command, row.args);
  if (!row.error.empty()) {
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error().text, row.error);
    return;
  }
  ASSERT_TRUE(parsed.has_value()) << parsed.error().text;
  EXPECT_EQ(parsed->positional, row.positional);
  EXPECT_EQ(parsed->on, row.on);
}

// "-" and the empty word are positional. After the first "--", every word is positional, including
// a later "--". "-h=F" and "--help=0" are accepted as false, while "yes" and "on" are refused. For
// a bundle, the error reports the first letter that is not a flag and the rest of the word from
// it, so "-hx" reports 'x' in -x. A letter outside ASCII is reported as something other than the
// letter itself.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseFlagsTest,
    testing::Values(
        FlagsRow{{"a", "-h", "b"}, {"a", "b"}, {"help"}, ""},
        FlagsRow{{"--help=false", "a"}, {"a"}, {}, ""},
        FlagsRow{{"--help", "--help=0"}, {}, {}, ""}, FlagsRow{{"-h=F"}, {}, {}, ""},
        FlagsRow{{"-hh"}, {}, {"help"}, ""},
        FlagsRow{{"--no-descriptions", "-"}, {"-"}, {"no-descriptions"}, ""},
        FlagsRow{{"", "x"}, {"", "x"}, {}, ""},
        FlagsRow{{"a", "--", "-h", "--x", "--"}, {"a", "-h", "--x", "--"}, {}, ""},
        FlagsRow{{"--version"}, {}, {}, "unknown flag: --version"},
        FlagsRow{{"--x=1"}, {}, {}, "unknown flag: --x"},
        FlagsRow{{"-1"}, {}, {}, "unknown shorthand flag: '1' in -1"},
        FlagsRow{{"-hx"}, {}, {}, "unknown shorthand flag: 'x' in -x"},
        FlagsRow{{"-h="}, {}, {}, "unknown shorthand flag: '=' in -="},
        FlagsRow{{"-я"}, {}, {}, "unknown shorthand flag: 'Ñ' in -я"},
        FlagsRow{{"---x"}, {}, {}, "bad flag syntax: ---x"},
        FlagsRow{{"--=x"}, {}, {}, "bad flag syntax: --=x"},
        FlagsRow{{"--help=yes"},
                 {},
                 {},
                 "invalid argument \"yes\" for \"-h, --help\" flag: ParseBool: parsing \"yes\": "
                 "invalid syntax"},
        FlagsRow{{"--no-descriptions=on"},
                 {},
                 {},
                 "invalid argument \"on\" for \"--no-descriptions\" flag: ParseBool: parsing "
                 "\"on\": invalid syntax"}),
    testing_support::NumberedAfterPrint{});

// The help flag comes first, and its usage text is built from the command's use word ("help for
// zsh"). The command's own flags follow it.
TEST(FlagsOf, ListsHelpWithTheCommandsOwnFlagsByName) {
  Command command{.use = "zsh",
                  .flags = {{"no-descriptions", 0, "disable completion descriptions"}}};
  const auto flags = cmdline::FlagsOf(command);
  ASSERT_EQ(flags.size(), 2u);
  EXPECT_EQ(flags[0].name, "help");
  EXPECT_EQ(flags[0].usage, "help for zsh");
  EXPECT_EQ(flags[1].name, "no-descriptions");
}

}  // namespace
