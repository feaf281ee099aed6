// A whole board walked through every command, checking the boot environment file, the control
// file and the state files byte for byte after each step.
#include <gtest/gtest.h>

#include "tests/support/files.hpp"
#include "tests/support/process.hpp"

namespace {

using testing_support::ReadFile;
using testing_support::RunTool;

// Only console, loglevel and overlays vary between steps; every other line must come back exactly
// as shown.
std::string bootEnvironment(const std::string& console, const std::string& loglevel,
                            const std::string& overlays) {
  return "# Boot environment of the board, read by the boot loader.\n"
         "verbosity=1\n"
         "bootlogo=false\n"
         "console=" +
         console +
         "\n"
         "loglevel=" +
         loglevel +
         "\n"
         "rootdev=UUID=6b1f0c1e-3a9d-4f43-9a52-0e9c1d6a2f7b\n"
         "rootfstype=ext4\n"
         "overlay_prefix=drusk\n"
         "overlays=" +
         overlays +
         "\n"
         "usbstoragequirks=0x2537:0x1066:u,0x2537:0x1068:u\n";
}

// The control file as the tool leaves it: the pinout lists stay fixed, the third custom port is
// replaced, and `flags` gives one i2c_fast_mode item per character. For example,
// controlFile("pwm1", "100") ends with true, false, false.
std::string controlFile(const std::string& thirdPort, const std::string& flags) {
  std::string text =
      "pinout:\n"
      "    - uart3 spi1\n"
      "    - uart3 i2c2 pwm1\n"
      "    - uart1 uart2 uart3\n"
      "custom_pinout:\n"
      "    - uart3\n"
      "    - spi1\n"
      "    - " +
      thirdPort + "\ni2c_fast_mode:\n";
  // Any character other than '1' yields false.
  for (const char flag : flags) text += flag == '1' ? "    - true\n" : "    - false\n";
  return text;
}

struct Step {
  std::vector<std::string> args;
  std::string bootEnvironment;
  std::string control;  // empty: the file as shipped, untouched
  // The content expected in drusk-pinout, with no line feed after it, such as "2" or "+01".
  std::string pinout;
  std::string bootMessage;
};

TEST(BoardWalk, EveryCommandLeavesExactlyTheExpectedFiles) {
  testing_support::TempDir root;
  testing_support::CopyExampleBoard(root.Path());
  // Read before the first step, because that step must leave the control file as shipped, and
  // later steps compare against it when `control` is empty.
  const std::string shippedControl = ReadFile(root / "etc/drusk-control/drusk-control.yml");
  const std::string base = "1368GHz profile-ver1 ";
  // The steps run in order on one board, so each expectation includes the effect of every earlier
  // step. Turning fast mode off for port 1 changes the flags "100" to "000" and drops
  // i2c1-fast-mode. "T" and "1" both switch a port on. An empty custom port is written as ""
  // because a bare empty item would read back as null. Pinout "+01" selects the "uart3 spi1" list
  // and is kept verbatim in drusk-pinout, while log level "007" is written as 7.
  const Step steps[] = {
      {{"set-pinout", "2"},
       bootEnvironment("serial", "4", base + "uart3 i2c2 pwm1 i2c1-fast-mode"),
       "",
       "2",
       "false"},
      {{"set-custom-port", "3", "pwm1"},
       bootEnvironment("serial", "4", base + "uart3 i2c2 pwm1 i2c1-fast-mode"),
       controlFile("pwm1", "100"),
       "2",
       "false"},
      {{"set-pinout", "custom"},
       bootEnvironment("serial", "4", base + "uart3 spi1 pwm1 i2c1-fast-mode"),
       controlFile("pwm1", "100"),
       "custom",
       "false"},
      {{"set-i2c-fast-mode", "1", "false"},
       bootEnvironment("serial", "4", base + "uart3 spi1 pwm1"),
       controlFile("pwm1", "000"),
       "custom",
       "false"},
      {{"set-i2c-fast-mode", "2", "T"},
       bootEnvironment("serial", "4", base + "uart3 spi1 pwm1 i2c2-fast-mode"),
       controlFile("pwm1", "010"),
       "custom",
       "false"},
      {{"set-i2c-fast-mode", "3", "1"},
       bootEnvironment("serial", "4", base + "uart3 spi1 pwm1 i2c2-fast-mode i2c3-fast-mode"),
       controlFile("pwm1", "011"),
       "custom",
       "false"},
      {{"set-custom-port", "3", ""},
       bootEnvironment("serial", "4", base + "uart3 spi1 pwm1 i2c2-fast-mode i2c3-fast-mode"),
       controlFile("\"\"", "011"),
       "custom",
       "false"},
      {{"set-pinout", "+01"},
       bootEnvironment("serial", "4", base + "uart3 spi1 i2c2-fast-mode i2c3-fast-mode"),
       controlFile("\"\"", "011"),
       "+01",
       "false"},
      {{"set-console", "ttyS2"},
       bootEnvironment("ttyS2", "4", base + "uart3 spi1 i2c2-fast-mode i2c3-fast-mode"),
       controlFile("\"\"", "011"),
       "+01",
       "false"},
      {{"set-kernel-log-level", "007"},
       bootEnvironment("ttyS2", "7", base + "uart3 spi1 i2c2-fast-mode i2c3-fast-mode"),
       controlFile("\"\"", "011"),
       "+01",
       "false"},
      {{"set-boot-message", "true"},
       bootEnvironment("ttyS2", "7", base + "uart3 spi1 i2c2-fast-mode i2c3-fast-mode"),
       controlFile("\"\"", "011"),
       "+01",
       "true"},
  };
  // Each step runs the tool once and then compares all four files byte for byte.
  for (const Step& step : steps) {
    const auto outcome = RunTool(root.Path(), step.args);
    // The step is named by its first and last argument, such as "set-pinout 2", so a failure shows
    // where the walk broke.
    SCOPED_TRACE(step.args.front() + " " + step.args.back());
    // These are assertions, so an error or a nonzero status stops the walk; every later step
    // depends on the files this step wrote.
    ASSERT_EQ(outcome.err, "");
    ASSERT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(ReadFile(root / "boot/druskEnv.txt"), step.bootEnvironment);
    EXPECT_EQ(ReadFile(root / "etc/drusk-control/drusk-control.yml"),
              step.control.empty() ? shippedControl : step.control);
    EXPECT_EQ(ReadFile(root / "etc/drusk-control/drusk-pinout"), step.pinout);
    EXPECT_EQ(ReadFile(root / "etc/drusk-control/drusk-boot-message"), step.bootMessage);
  }
  // The reads run after every step, and each answer ends with a line feed. Custom port 3 is empty,
  // so its answer is a bare line feed, and the log level reads back as "7" rather than "007".
  const std::vector<std::pair<std::vector<std::string>, std::string>> reads = {
      {{"get-pinout"}, "+01\n"},
      {{"get-console"}, "ttyS2\n"},
      {{"get-kernel-log-level"}, "7\n"},
      {{"get-custom-port", "3"}, "\n"},
      {{"get-i2c-fast-mode", "1"}, "false\n"},
      {{"get-i2c-fast-mode", "3"}, "true\n"},
      {{"get-boot-message"}, "true\n"},
  };
  // Only standard output is compared here; errors and status were already checked by the steps
  // that wrote these values.
  for (const auto& [args, out] : reads) EXPECT_EQ(RunTool(root.Path(), args).out, out);
}

}  // namespace
