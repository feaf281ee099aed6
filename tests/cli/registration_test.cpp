// The commands are registered in the test's own process: registration touches no file.
#include <gtest/gtest.h>

#include <vector>

#include "internal/user/cli/cli.hpp"

namespace {

TEST(RegisterCommands, ASecondCallChangesNothing) {
  cli::RegisterCommands();
  const std::vector<cmdline::Command*> once = cli::RootCmd.children;
  ASSERT_EQ(once.size(), 12u);
  cli::RegisterCommands();
  EXPECT_EQ(cli::RootCmd.children, once);
  for (const cmdline::Command* command : once) EXPECT_EQ(command->parent, &cli::RootCmd);
}

}  // namespace
