/*
 * Checks that the arguments are taken without the program name, also when argc is 0 or argv is
 * null.
 */
#include "internal/util/arguments.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Copies the range that the call gives into strings, so that EXPECT_EQ can compare whole lists.
std::vector<std::string> argumentsOf(int argc, char* const* argv) {
  const auto args = util::ArgumentsAfterProgramName(argc, argv);
  return {args.begin(), args.end()};
}

TEST(ArgumentsAfterProgramName, SkipsTheProgramName) {
  char program[] = "drusk-control";
  char command[] = "get-pinout";
  char extra[] = "x";
  char* const none[] = {nullptr};
  char* const nameOnly[] = {program, nullptr};
  char* const words[] = {program, command, extra, nullptr};
  EXPECT_EQ(argumentsOf(0, none), std::vector<std::string>{});
  // With argc 0 the argv pointer is not read, so null gives an empty list too.
  EXPECT_EQ(argumentsOf(0, nullptr), std::vector<std::string>{});
  EXPECT_EQ(argumentsOf(1, nameOnly), std::vector<std::string>{});
  EXPECT_EQ(argumentsOf(3, words), (std::vector<std::string>{"get-pinout", "x"}));
}

}  // namespace
