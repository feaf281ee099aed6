// Handlers called directly, without the parser's argument rules in front of them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "internal/user/cli/cli.hpp"

namespace {

// A level that cannot be read ends the run before any model operation; with no model there,
// calling one would crash.
TEST(Handlers, SetKernelLogLevelChecksTheLevelItReads) {
  cli::Model = nullptr;
  const struct {
    std::string level;
    std::string message;
  } rows[] = {
      {"x", "ParseUint: parsing \"x\": invalid syntax"},
      {"", "ParseUint: parsing \"\": invalid syntax"},
      {"256", "ParseUint: parsing \"256\": value out of range"},
  };
  for (const auto& row : rows) {
    const std::vector<std::string> args{row.level};
    const cmdline::Call call{cli::CmdSetKernelLogLevel, args, {}, {}};
    EXPECT_EXIT(cli::CmdSetKernelLogLevel.run(call), testing::ExitedWithCode(1),
                " Ошибка преобразования log-level в целое число: " + row.message + "\n$")
        << row.level;
  }
}

}  // namespace
