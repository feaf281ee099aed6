// drusk-config tells the truth about the board: what its files hold after a set that stopped
// half-way, after another run changed them, and whether the boot loader has something new to
// read, which the files decide (the boot environment file's bytes, Debian's reboot-required list),
// not which commands succeeded.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "internal/files/run_lock.hpp"
#include "tests/menu/menu_fixture.hpp"

namespace menu_test {
namespace {

const std::string kBootEnvironment = "/boot/druskEnv.txt";
const std::string kNoted = "drusk-control\n";

class MenuTruthTest : public MenuTest {
 protected:
  // Ends the menu with Finish, answering no to the reboot question when `asks`; whether it asked
  // as expected and ended with status 0.
  testing::AssertionResult finishAsking(bool asks) {
    if (auto opened = Finish(); !opened) return opened;
    if (asks) {
      if (auto shown = terminal().Shows(kRebootQuestion); !shown) return shown;
      terminal().Press({"Tab", "Enter"});
    }
    const int status = ExitStatus();
    const bool asked = terminal().Screen().find(kRebootQuestion) != std::string::npos ||
                       terminal().Screen().find(kReminder) != std::string::npos;
    if (status != 0) return testing::AssertionFailure() << "exit status " << status;
    if (asked != asks) {
      return testing::AssertionFailure() << (asks ? "no reminder" : "it asked") << ":\n"
                                         << terminal().Screen();
    }
    return testing::AssertionSuccess();
  }

  void writeBootEnvironmentLine(const std::string& from, const std::string& to) {
    std::string content = Board()[kBootEnvironment];
    content.replace(content.find(from), from.size(), to);
    testing_support::WriteFile(board_ + kBootEnvironment, content);
  }
};

// OK on what a dialog shows runs the set, which writes nothing: no change is claimed and no
// reboot offered. The example board's control file is in the program's own form, so the first
// set of a custom port or a bus leaves it as it is.
TEST_F(MenuTruthTest, OkWithoutAChangeChangesNothingAndAsksNothing) {
  const BoardFiles before = Board();
  const struct {
    MainMenuItem item;
    std::string prompt;
    std::vector<Step> steps;
  } rows[] = {
      {kPinout, kPinoutList, {{{"Enter"}, "", {}, kMainMenu}}},
      {kCustomPorts,
       kPortGroups,
       {{{"Home", "Enter"}, "", {}, "Интерфейс группы портов 1"},
        {{"Enter"}, "", {}, kPortGroups},
        {{"Escape"}, "", {}, kMainMenu}}},
      {kI2C, kI2CList, {{{"Enter"}, "", {}, kMainMenu}}},
      {kConsole, kConsoleInput, {{{"Enter"}, "", {}, kMainMenu}}},
      {kLogLevel, kLogLevels, {{{"Enter"}, "", {}, kMainMenu}}},
      {kBootMessage, kBootMessageQuestion, {{{"Enter"}, "", {}, kMainMenu}}},
  };
  ASSERT_TRUE(StartMenu());
  for (const auto& row : rows) {
    SCOPED_TRACE(kMainMenuItems[row.item]);
    ASSERT_TRUE(Open(row.item, row.prompt));
    ASSERT_TRUE(Run(row.steps));
  }
  EXPECT_EQ(SetCommands(),
            "set-pinout -- 1\nset-custom-port -- 1 uart3\nset-i2c-fast-mode -- 1 true\n"
            "set-i2c-fast-mode -- 2 false\nset-i2c-fast-mode -- 3 false\nset-console -- serial\n"
            "set-kernel-log-level -- 4\n");
  EXPECT_EQ(Board(), before);
  EXPECT_TRUE(finishAsking(false));
  EXPECT_EQ(RebootRequiredPackages(), "");
}

// A change that the boot loader reads is noted as Debian notes one, once, for every later run
// until the next boot.
TEST_F(MenuTruthTest, ABootLoaderChangeIsNotedUntilTheNextBoot) {
  ASSERT_TRUE(StartMenu());
  ASSERT_TRUE(Open(kConsole, kConsoleInput));
  ASSERT_TRUE(Run({{{"C-u"}, "ttyS0", {"Enter"}, kMainMenu}}));
  EXPECT_EQ(RebootRequiredPackages(), kNoted);
  EXPECT_EQ(RebootRequired(), "*** System restart required ***\n");
  ASSERT_TRUE(Open(kLogLevel, kLogLevels));
  ASSERT_TRUE(BackToMainMenu({"Home", "Down", "Space", "Enter"}));
  EXPECT_EQ(RebootRequiredPackages(), kNoted);
  EXPECT_TRUE(finishAsking(true));

  // The next menu changes nothing, and still asks: no reboot has followed.
  ASSERT_TRUE(StartMenu());
  EXPECT_TRUE(finishAsking(true));
  EXPECT_EQ(RebootRequiredPackages(), kNoted);
}

// What other packages wait for is theirs to ask about; drusk-control's own note is kept as found.
TEST_F(MenuTruthTest, TheRebootListOfOtherPackages) {
  testing_support::WriteFile(board_ + "/run/reboot-required", "other\n");
  testing_support::WriteFile(board_ + "/run/reboot-required.pkgs", "linux-image-arm64\n");
  ASSERT_TRUE(StartMenu());
  EXPECT_TRUE(finishAsking(false));

  ASSERT_TRUE(StartMenu());
  ASSERT_TRUE(Open(kPinout, kPinoutList));
  ASSERT_TRUE(BackToMainMenu({"Home", "Down", "Space", "Enter"}));
  EXPECT_TRUE(finishAsking(true));
  EXPECT_EQ(RebootRequired(), "other\n");
  EXPECT_EQ(RebootRequiredPackages(), "linux-image-arm64\n" + kNoted);
}

// While the custom pin-out is active, a port change reaches the overlays line at once.
TEST_F(MenuTruthTest, APortChangeWhileCustomIsActiveReachesTheBootLoader) {
  ASSERT_EQ(RunOnBoard({"set-pinout", "custom"}).status, 0);
  ASSERT_TRUE(StartMenu());
  ASSERT_TRUE(Open(kCustomPorts, "Распиновка custom выбрана"));
  ASSERT_TRUE(Run({{{"Home", "Down", "Down", "Enter"}, "", {}, "Интерфейс группы портов 3"},
                   {{}, "pwm1", {"Enter"}, "3 pwm1"}}));
  ASSERT_TRUE(BackToMainMenu({"Escape"}));
  EXPECT_TRUE(terminal().Shows("custom: uart3 spi1 pwm1"));
  EXPECT_EQ(SetCommands(), "set-custom-port -- 3 pwm1\nset-pinout -- custom\n");
  EXPECT_EQ(Board(), TwinAfter({{"set-pinout", "custom"},
                                {"set-custom-port", "3", "pwm1"},
                                {"set-pinout", "custom"}}));
  EXPECT_TRUE(finishAsking(true));
}

// The main menu reads the overlays line as the boot loader reads the file (the last line of a
// name wins, a backslash makes a line feed literal, words split at blanks and line feeds only)
// and marks the values that the line does not match. The edits of "uart3 " are those that the
// collection's boot test (tests/boot/collection_test.py) checks against U-Boot itself.
TEST_F(MenuTruthTest, ValuesThatTheBootLoaderReadsOtherwiseAreMarked) {
  const std::string line = "overlays=1368GHz profile-ver1 uart3 spi1 i2c1-fast-mode";
  const struct {
    std::string name;
    std::string to;  // what replaces the overlays line
    bool pinout;     // whether the pin-out's value is marked
    bool i2c;        // whether the buses' value is marked
  } rows[] = {
      {"as drusk-control wrote it", line, false, false},
      {"two blanks", "overlays=1368GHz profile-ver1 uart3  spi1 i2c1-fast-mode", false, false},
      {"a line feed made literal by a backslash",
       "overlays=1368GHz profile-ver1 uart3\\\nspi1 i2c1-fast-mode", false, false},
      {"a carriage return behind the line", line + "\r", true, true},
      {"a carriage return between names",
       "overlays=1368GHz profile-ver1 uart3\r spi1 i2c1-fast-mode", true, false},
      {"a form feed", "overlays=1368GHz profile-ver1 uart3\fspi1 i2c1-fast-mode", true, false},
      {"a tab", "overlays=1368GHz profile-ver1 uart3\tspi1 i2c1-fast-mode", true, false},
      {"a vertical tab", "overlays=1368GHz profile-ver1 uart3\vspi1 i2c1-fast-mode", true, false},
      {"a no-break space", "overlays=1368GHz profile-ver1 uart3\u00a0spi1 i2c1-fast-mode", true,
       false},
      {"a token inside a longer word", "overlays=1368GHz profile-ver1 uart3 spi1i2c1-fast-mode",
       true, true},
      {"a line behind a comment", line + "\n# overlays=uart1", false, false},
      {"a later section's line", line + "\n[later]\noverlays=uart1 i2c1-fast-mode", true, false},
      {"a fast-mode token missing", "overlays=1368GHz profile-ver1 uart3 spi1", false, true},
      {"another pin-out and another bus", "overlays=uart1 uart2 uart3 i2c2-fast-mode", true, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    testing_support::CopyExampleBoard(board_);
    writeBootEnvironmentLine(line, row.to);
    ASSERT_TRUE(StartMenu());
    const std::string screen = terminal().Screen();
    EXPECT_EQ(MainMenuRow(kPinout).find(kDiffers) != std::string::npos, row.pinout) << screen;
    EXPECT_EQ(MainMenuRow(kI2C).find(kDiffers) != std::string::npos, row.i2c) << screen;
    EXPECT_EQ(screen.find("откройте пункт и нажмите OK") != std::string::npos,
              row.pinout || row.i2c)
        << screen;
  }
  EXPECT_EQ(SetCommands(), "");
}

// Two menus on one board: what the second person confirms is set, even when it is what that
// dialog showed before the first menu changed it.
TEST_F(MenuTruthTest, TwoMenusEachSetWhatTheirPersonConfirms) {
  ASSERT_TRUE(StartMenu());
  Launch launch;
  launch.name = "-second";
  const auto second = Launched(launch);
  ASSERT_TRUE(second->Shows(kMainMenu));
  ASSERT_TRUE(Open(kConsole, kConsoleInput));
  ASSERT_TRUE(terminal().Shows("serial___"));

  second->Press({"Home", "Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(second->Shows(kConsoleInput));
  second->Press({"C-u"});
  second->Type("ttyS0");
  second->Press({"Enter"});
  ASSERT_TRUE(second->Shows("ttyS0"));
  ASSERT_EQ(RunOnBoard({"get-console"}).out, "ttyS0\n");

  ASSERT_TRUE(BackToMainMenu({"Enter"}));
  EXPECT_NE(LineWith(terminal().Screen(), kMainMenuItems[kConsole]).find("serial"),
            std::string::npos)
      << terminal().Screen();
  EXPECT_EQ(RunOnBoard({"get-console"}).out, "serial\n");
}

// A value that cannot be read opens its dialog with nothing chosen, so that a good one can be
// set, as the command line can.
TEST_F(MenuTruthTest, AValueThatCannotBeReadCanBeSet) {
  writeBootEnvironmentLine("loglevel=4", "loglevel=quiet");
  ASSERT_TRUE(StartMenu());
  EXPECT_NE(LineWith(terminal().Screen(), kMainMenuItems[kLogLevel]).find("не удалось прочитать"),
            std::string::npos)
      << terminal().Screen();
  ASSERT_TRUE(Open(kLogLevel, kLogLevels));
  ASSERT_TRUE(terminal().Shows("Сейчас: не удалось прочитать (При выполнении команды"));
  EXPECT_TRUE(terminal().Shows("get-kernel-log-level"));
  EXPECT_EQ(terminal().Screen().find("(*)"), std::string::npos) << terminal().Screen();
  ASSERT_TRUE(BackToMainMenu(
      {"Home", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Space", "Enter"}));
  EXPECT_TRUE(terminal().Shows("7 KERN_DEBUG"));
  EXPECT_EQ(SetCommands(), "set-kernel-log-level -- 7\n");
}

// While a set waits for another run of drusk-control, the menu says so; the change is made when
// that run ends.
TEST_F(MenuTruthTest, ASetThatWaitsForAnotherRunShowsThatItWaits) {
  ASSERT_TRUE(StartMenu());
  ASSERT_TRUE(Open(kConsole, kConsoleInput));
  std::optional<files::RunLock> other = HoldLock();
  ASSERT_TRUE(Run({{{"C-u"}, "ttyS0", {"Enter"}, kWaitingBox}}));
  EXPECT_EQ(RunOnBoard({"get-console"}).out, "serial\n");
  other.reset();
  ASSERT_TRUE(terminal().Shows(kMainMenu));
  EXPECT_TRUE(terminal().Shows("ttyS0"));
  EXPECT_EQ(SetCommands(), "set-console -- ttyS0\n");
  EXPECT_EQ(Board(), TwinAfter({{"set-console", "ttyS0"}}));
}

}  // namespace
}  // namespace menu_test
