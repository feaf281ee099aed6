/*
 * Checks the byte-level edit distance on fixed pairs, and which subcommand names are suggested for
 * a mistyped word: they come in registration order, and help and hidden commands are left out.
 */
#include "internal/cmdline/suggest.hpp"

#include <gtest/gtest.h>

namespace {

using cmdline::Command;

TEST(EditDistance, CountsByteEdits) {
  struct Row {
    std::string a, b;
    std::size_t distance;
  };
  // Distance counts only single-byte inserts, deletes and substitutions, so a swap like
  // "get"/"gte" costs 2. The two-byte UTF-8 "я" against "z" costs one substitution plus one
  // deletion.
  const Row rows[] = {
      {"", "", 0},       {"", "abc", 3},           {"abc", "", 3},          {"get", "get", 0},
      {"get", "gte", 2}, {"kitten", "sitting", 3}, {"pinuot", "pinout", 2}, {"я", "z", 2},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(cmdline::EditDistance(row.a, row.b), row.distance) << row.a << " / " << row.b;
  }
}

TEST(SuggestionsFor, KeepsRegistrationOrderAndSkipsHelpAndHidden) {
  Command root{.use = "tool"};
  Command zeta{.use = "zeta-get"}, alpha{.use = "alpha-get"}, help{.use = "help"},
      hidden{.use = "hel", .hidden = true};
  cmdline::AddCommands(root, {&zeta, &alpha, &help, &hidden});
  // An upper-case prefix still finds "zeta-get".
  EXPECT_EQ(cmdline::SuggestionsFor(root, "ZETA"), (std::vector<std::string>{"zeta-get"}));
  EXPECT_EQ(cmdline::SuggestionsFor(root, "alpha-got"), (std::vector<std::string>{"alpha-get"}));
  // "hel" is the hidden command's exact name and lies close to "help", yet neither is offered.
  EXPECT_EQ(cmdline::SuggestionsFor(root, "hel"), std::vector<std::string>{});
  // An empty word offers every visible command, with zeta before alpha as registered.
  EXPECT_EQ(cmdline::SuggestionsFor(root, ""), (std::vector<std::string>{"zeta-get", "alpha-get"}));
}

}  // namespace
