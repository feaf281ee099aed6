// What a dialog's OK asks for is one change, however many set commands make it: Ctrl-C waits
// for all of them, and a change that stops half-way says what took effect, what did not and how
// to finish it, and the main menu then marks what the boot loader's file does not match.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/menu/menu_fixture.hpp"
#include "tests/support/mount_namespace.hpp"

namespace menu_test {
namespace {

const std::string kControlFile = "/etc/drusk-control/drusk-control.yml";
const std::string kBootEnvironment = "/boot/druskEnv.txt";
const std::string kCtrlCTaken = "Ctrl-C принят";

class MenuChangeUnitTest : public MenuTest {
 protected:
  // Opens `item`, runs `steps` and then presses OK while another run holds the lock, presses
  // Ctrl-C while the menu waits, and lets the other run end: the menu must make the whole change,
  // then ask about the reboot.
  void ctrlCWhileWaiting(MainMenuItem item, const std::string& prompt,
                         const std::vector<Step>& steps) {
    ASSERT_TRUE(Open(item, prompt));
    ASSERT_TRUE(Run(steps));
    std::optional<files::RunLock> other = HoldLock();
    terminal().Press({"Enter"});
    ASSERT_TRUE(terminal().Shows(kWaitingBox));
    EXPECT_TRUE(
        terminal().ShowsInBox("Ctrl-C закроет меню, но только когда изменение будет сделано"));
    terminal().Press({"C-c"});
    ASSERT_TRUE(terminal().ShowsInBox(kCtrlCTaken));
    // The terminal echoes nothing under the box, ^C included.
    EXPECT_FALSE(terminal().Echoes());
    EXPECT_EQ(terminal().Screen().find("^C"), std::string::npos) << terminal().Screen();
    other.reset();
    ASSERT_TRUE(terminal().Shows(kRebootQuestion));
    terminal().Press({"Tab", "Enter"});
    EXPECT_EQ(ExitStatus(), 0);
    EXPECT_TRUE(terminal().Shows(kReminder));
    EXPECT_TRUE(terminal().Echoes());
  }

  // Chooses Finish, leaves although the boot loader's file differs, answers no to the reboot
  // question when `asksToReboot`; whether the menu then ended with status 0.
  testing::AssertionResult leaveDiffering(bool asksToReboot) {
    if (auto opened = Open(kFinish, kLeaveAnyway); !opened) return opened;
    // No is the button that Enter presses at once.
    terminal().Press({"Left", "Enter"});
    if (asksToReboot) {
      if (auto asked = terminal().Shows(kRebootQuestion); !asked) return asked;
      terminal().Press({"Tab", "Enter"});
    }
    if (const int status = ExitStatus(); status != 0) {
      return testing::AssertionFailure() << "exit status " << status;
    }
    return testing::AssertionSuccess();
  }
};

// The custom pin-out is active: a port's interface goes into the control file, then into the
// overlays line; Ctrl-C between the two would leave the line without it.
TEST_F(MenuChangeUnitTest, CtrlCWaitsForBothStepsOfAPortChange) {
  ASSERT_EQ(RunOnBoard({"set-pinout", "custom"}).status, 0);
  ASSERT_TRUE(StartMenu());
  ctrlCWhileWaiting(kCustomPorts, "Распиновка custom выбрана",
                    {{{"Home", "Down", "Down", "Enter"}, "", {}, "Интерфейс группы портов 3"},
                     {{}, "pwm1", {}, ""}});
  EXPECT_EQ(SetCommands(), "set-custom-port -- 3 pwm1\nset-pinout -- custom\n");
  EXPECT_EQ(Board(), TwinAfter({{"set-pinout", "custom"},
                                {"set-custom-port", "3", "pwm1"},
                                {"set-pinout", "custom"}}));
}

TEST_F(MenuChangeUnitTest, CtrlCWaitsForEveryBusOfAnI2CChange) {
  ASSERT_TRUE(StartMenu());
  ctrlCWhileWaiting(kI2C, kI2CList, {{{"Home", "Space", "Down", "Space"}, "", {}, ""}});
  EXPECT_EQ(SetCommands(),
            "set-i2c-fast-mode -- 1 false\nset-i2c-fast-mode -- 2 true\n"
            "set-i2c-fast-mode -- 3 false\n");
  EXPECT_EQ(Board(),
            TwinAfter({{"set-i2c-fast-mode", "1", "false"}, {"set-i2c-fast-mode", "2", "true"}}));
}

// A hang-up, or a request to end, while a change waits: the change is made whole, then the menu
// ends without a word, with the status that the signal asks for.
TEST_F(MenuChangeUnitTest, AHangUpOrSigtermWaitsForTheWholeChange) {
  const struct {
    int signal;
    int status;
  } rows[] = {{SIGHUP, 129}, {SIGTERM, 143}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.status);
    testing_support::CopyExampleBoard(board_);
    ASSERT_EQ(RunOnBoard({"set-pinout", "custom"}).status, 0);
    ASSERT_TRUE(StartMenu());
    ASSERT_TRUE(Open(kCustomPorts, kPortGroups));
    ASSERT_TRUE(Run({{{"Home", "Down", "Down", "Enter"}, "", {}, "Интерфейс группы портов 3"},
                     {{}, "pwm1", {}, ""}}));
    std::optional<files::RunLock> other = HoldLock();
    terminal().Press({"Enter"});
    ASSERT_TRUE(terminal().Shows(kWaitingBox));
    ASSERT_EQ(kill(MenuId(), row.signal), 0);
    other.reset();
    EXPECT_EQ(ExitStatus(), row.status);
    // The terminal is left as the menu found it.
    EXPECT_TRUE(terminal().Echoes());
    EXPECT_EQ(SetCommands(), "set-custom-port -- 3 pwm1\nset-pinout -- custom\n");
    EXPECT_EQ(Board(), TwinAfter({{"set-pinout", "custom"},
                                  {"set-custom-port", "3", "pwm1"},
                                  {"set-pinout", "custom"}}));
  }
}

// With /boot read-only, a port change and an I2C change each reach the control file and stop
// before the boot loader's file: the box says so and how to finish, the main menu marks what the
// boot loader's file does not match, and Finish asks before it leaves it so.
TEST_F(MenuChangeUnitTest, ChangesThatStopHalfWayOnAReadOnlyBoot) {
  ASSERT_EQ(RunOnBoard({"set-pinout", "custom"}).status, 0);
  Launch launch;
  launch.readOnly = {"boot"};
  Start(launch);
  ASSERT_TRUE(terminal().Shows(kMainMenu));
  ASSERT_TRUE(Open(kCustomPorts, kPortGroups));
  ASSERT_TRUE(terminal().ShowsInBox("Распиновка custom выбрана: изменения сразу попадут"));
  ASSERT_TRUE(
      Run({{{"Home", "Down", "Down", "Enter"}, "", {}, "Интерфейс группы портов 3"},
           {{}, "pwm1", {"Enter"}, "При выполнении команды set-pinout произошла ошибка:"}}));
  for (const std::string text :
       {"read-only file system", "Что делать: файловая система с", "Сделано: интерфейс группы 3 в",
        "Не сделано: группы портов в файле загрузчика", "Чтобы закончить изменение",
        "снова откройте группу портов 3 и нажмите OK"}) {
    EXPECT_TRUE(terminal().ShowsInBox(text));
  }
  // Back in the list of groups, which no longer claims that changes reach the boot loader.
  terminal().Press({"Enter"});
  ASSERT_TRUE(terminal().ShowsInBox("с группами расходится: OK в любой группе запишет их туда"));
  ASSERT_TRUE(BackToMainMenu({"Escape"}));
  EXPECT_TRUE(terminal().Shows("откройте пункт и нажмите OK"));
  EXPECT_NE(MainMenuRow(kPinout).find("custom: uart3 spi1 pwm1 " + kDiffers), std::string::npos)
      << terminal().Screen();
  EXPECT_NE(MainMenuRow(kCustomPorts).find(kDiffers), std::string::npos) << terminal().Screen();
  EXPECT_EQ(MainMenuRow(kI2C).find(kDiffers), std::string::npos) << terminal().Screen();

  ASSERT_TRUE(Open(kI2C, kI2CList));
  terminal().Press({"Home", "Down", "Space", "Enter"});
  ASSERT_TRUE(terminal().ShowsInBox("При выполнении команды set-i2c-fast-mode произошла ошибка:"));
  EXPECT_TRUE(terminal().ShowsInBox("Не сделано: шины в файле загрузчика"));
  EXPECT_TRUE(terminal().ShowsInBox("Сделано: шины 1, 2, 3 в"));
  EXPECT_TRUE(terminal().ShowsInBox("отметьте шины и нажмите OK"));
  ASSERT_TRUE(BackToMainMenu({"Enter"}));
  EXPECT_NE(MainMenuRow(kI2C).find("1: вкл  2: вкл  3: выкл " + kDiffers), std::string::npos)
      << terminal().Screen();

  // The boot loader's file is as it was: nothing new to read, so no reboot is offered.
  ASSERT_TRUE(leaveDiffering(false));
  EXPECT_EQ(RebootRequiredPackages(), "");
  BoardFiles expected = TwinAfter({{"set-pinout", "custom"}});
  expected[kControlFile] = TwinAfter(
      {{"set-custom-port", "3", "pwm1"}, {"set-i2c-fast-mode", "2", "true"}})[kControlFile];
  EXPECT_EQ(Board(), expected);
}

// A full settings directory: set-pinout has rewritten the overlays line when its state file
// cannot take the new pin-out. The box says which half took effect; the main menu shows the
// pin-out that the state file still holds, marked, since the boot loader will read the other.
TEST_F(MenuChangeUnitTest, APinoutChangeOnAFullSettingsDirectory) {
  const std::string settings = board_ + "/etc/drusk-control";
  const BoardFiles before = Board();
  testing_support::ScopedMount full("tmpfs", settings, "tmpfs", 0, "size=64k");
  if (!full.Refusal().empty()) GTEST_SKIP() << full.Refusal();
  for (const auto& [file, content] : before) {
    if (file.starts_with("/etc/")) testing_support::WriteFile(board_ + file, content);
  }
  // Fills the file system up to its last byte.
  const int filler = open((settings + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(filler, 0);
  const std::string block(4096, 'x');
  while (write(filler, block.data(), block.size()) > 0) {
  }
  while (write(filler, block.data(), 1) > 0) {
  }
  close(filler);

  ASSERT_TRUE(StartMenu());
  ASSERT_TRUE(Open(kPinout, kPinoutList));
  terminal().Press({"Home", "Down", "Space", "Enter"});
  ASSERT_TRUE(terminal().ShowsInBox("При выполнении команды set-pinout произошла ошибка:"));
  for (const std::string text : {"no space left on device", "Что делать: на файловой системе с",
                                 "Сделано: интерфейсы распиновки 2 в файле загрузчика",
                                 "Не сделано: распиновка 2 в", "выберите 2 и нажмите OK"}) {
    EXPECT_TRUE(terminal().ShowsInBox(text));
  }
  ASSERT_TRUE(BackToMainMenu({"Enter"}));
  EXPECT_NE(MainMenuRow(kPinout).find("1: uart3 spi1 " + kDiffers), std::string::npos)
      << terminal().Screen();
  ASSERT_TRUE(leaveDiffering(true));
  BoardFiles expected = before;
  expected[kBootEnvironment] = TwinAfter({{"set-pinout", "2"}})[kBootEnvironment];
  EXPECT_EQ(Board(), expected);
}

}  // namespace
}  // namespace menu_test
