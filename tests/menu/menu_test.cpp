// drusk-config driven as a person would, in a real terminal: what it shows, what it changes in the
// board's files, and that leaving a dialog changes nothing.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/menu/menu_fixture.hpp"

namespace menu_test {
namespace {

const std::string kPinoutList = "Выберите распиновку";
const std::string kPortGroups = "Выберите группу портов";
const std::string kI2CList = "Отметьте шины I2C";
const std::string kConsoleInput = "Консольный порт:";
const std::string kLogLevels = "Выберите уровень логирования ядра";
const std::string kBootMessageQuestion = "Выводить сообщения загрузчика";

// The row of `screen` that holds `text`.
std::string lineWith(const std::string& screen, const std::string& text) {
  const std::size_t at = screen.find(text);
  if (at == std::string::npos) return "";
  const std::size_t start = screen.rfind('\n', at) + 1;
  return screen.substr(start, screen.find('\n', at) - start);
}

// Whether another process holds the lock on `path`, waiting for it to take it.
testing::AssertionResult lockIsHeld(const std::string& path) {
  const bool held = Eventually([&] {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return !free;
  });
  if (held) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "nobody took the lock on " << path;
}

// Keys pressed in a dialog, then text typed, then what the screen shows next.
struct Step {
  std::vector<std::string> keys;
  std::string typed;
  std::vector<std::string> thenKeys;
  std::string shows;
};

class MenuChangesTest : public MenuTest {
 protected:
  testing::AssertionResult run(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      terminal().Press(step.keys);
      if (!step.typed.empty()) terminal().Type(step.typed);
      if (!step.thenKeys.empty()) terminal().Press(step.thenKeys);
      if (step.shows.empty()) continue;
      if (auto shown = terminal().Shows(step.shows); !shown) return shown;
    }
    return testing::AssertionSuccess();
  }
};

TEST_F(MenuChangesTest, MainMenuListsTheCurrentValues) {
  for (const std::vector<std::string>& command :
       std::vector<std::vector<std::string>>{{"set-pinout", "3"},
                                             {"set-custom-port", "3", "pwm1"},
                                             {"set-i2c-fast-mode", "3", "true"},
                                             {"set-console", "ttyS2"},
                                             {"set-kernel-log-level", "7"},
                                             {"set-boot-message", "true"}}) {
    ASSERT_EQ(RunOnBoard(command).status, 0);
  }
  ASSERT_TRUE(StartMenu());
  const std::string screen = terminal().Screen();
  const std::pair<MainMenuItem, std::string> rows[] = {
      {kPinout, "3: uart1 uart2 uart3"}, {kCustomPorts, "1: uart3  2: spi1  3: pwm1"},
      {kI2C, "1: вкл  2: выкл  3: вкл"}, {kConsole, "ttyS2"},
      {kLogLevel, "7 KERN_DEBUG"},       {kBootMessage, "true"},
  };
  for (const auto& [item, value] : rows) {
    const std::string line = lineWith(screen, kMainMenuItems[item]);
    EXPECT_NE(line.find(value), std::string::npos) << kMainMenuItems[item] << "\n" << screen;
  }
  EXPECT_EQ(SetCommands(), "");
}

TEST_F(MenuChangesTest, ChoosingPinout2ChangesTheFilesAsTheCommandDoes) {
  ASSERT_TRUE(StartMenu());
  ASSERT_TRUE(Open(kPinout, kPinoutList));
  ASSERT_TRUE(BackToMainMenu({"Home", "Down", "Space", "Enter"}));
  EXPECT_TRUE(terminal().Shows("2: uart3 i2c2 pwm1"));
  EXPECT_EQ(SetCommands(), "set-pinout -- 2\n");
  EXPECT_EQ(Board(), TwinAfter({{"set-pinout", "2"}}));
}

TEST_F(MenuChangesTest, CustomPortEditedThenCustomChosen) {
  ASSERT_TRUE(StartMenu());
  ASSERT_TRUE(Open(kCustomPorts, kPortGroups));
  ASSERT_TRUE(run({{{"Home", "Down", "Down", "Enter"}, "", {}, "Интерфейс группы портов 3"},
                   {{}, "pwm1", {"Enter"}, "3 pwm1"}}));
  ASSERT_TRUE(BackToMainMenu({"Escape"}));
  ASSERT_TRUE(Open(kPinout, kPinoutList));
  ASSERT_TRUE(BackToMainMenu({"Home", "Down", "Down", "Down", "Space", "Enter"}));
  EXPECT_TRUE(terminal().Shows("custom: uart3 spi1 pwm1"));
  EXPECT_EQ(SetCommands(), "set-custom-port -- 3 pwm1\nset-pinout -- custom\n");
  EXPECT_EQ(Board(), TwinAfter({{"set-custom-port", "3", "pwm1"}, {"set-pinout", "custom"}}));
}

TEST_F(MenuChangesTest, TogglingOneI2CBusSetsOnlyThatBus) {
  ASSERT_TRUE(StartMenu());
  ASSERT_TRUE(Open(kI2C, kI2CList));
  ASSERT_TRUE(BackToMainMenu({"Home", "Down", "Space", "Enter"}));
  EXPECT_TRUE(terminal().Shows("1: вкл  2: вкл  3: выкл"));
  EXPECT_EQ(SetCommands(), "set-i2c-fast-mode -- 2 true\n");
  EXPECT_EQ(Board(), TwinAfter({{"set-i2c-fast-mode", "2", "true"}}));

  ASSERT_TRUE(Open(kI2C, kI2CList));
  ASSERT_TRUE(BackToMainMenu({"Home", "Space", "Enter"}));
  EXPECT_TRUE(terminal().Shows("1: выкл  2: вкл  3: выкл"));
  EXPECT_EQ(SetCommands(), "set-i2c-fast-mode -- 2 true\nset-i2c-fast-mode -- 1 false\n");
}

TEST_F(MenuChangesTest, ConsoleLogLevelAndBootMessageAreSet) {
  ASSERT_TRUE(StartMenu());
  ASSERT_TRUE(Open(kConsole, kConsoleInput));
  ASSERT_TRUE(run({{{"C-u"}, "ttyS0", {"Enter"}, kMainMenu}}));
  ASSERT_TRUE(Open(kLogLevel, kLogLevels));
  ASSERT_TRUE(BackToMainMenu(
      {"Home", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Space", "Enter"}));
  ASSERT_TRUE(Open(kBootMessage, kBootMessageQuestion));
  // The current value, false, makes No the button that Enter presses.
  ASSERT_TRUE(BackToMainMenu({"Left", "Enter"}));
  EXPECT_TRUE(terminal().Shows("7 KERN_DEBUG"));
  EXPECT_EQ(SetCommands(),
            "set-console -- ttyS0\nset-kernel-log-level -- 7\nset-boot-message -- true\n");
  EXPECT_EQ(Board(), TwinAfter({{"set-console", "ttyS0"},
                                {"set-kernel-log-level", "7"},
                                {"set-boot-message", "true"}}));
}

// A set that waits for another run of drusk-control says so on standard error, then succeeds: the
// menu takes the notice for no failure.
TEST_F(MenuChangesTest, ASetThatWaitsForAnotherRunStillCounts) {
  ASSERT_TRUE(StartMenu());
  ASSERT_TRUE(Open(kConsole, kConsoleInput));
  const std::string lock = board_ + "/run/drusk-control.lock";
  // Held for longer than a set waits silently, so the set says that it waits.
  auto holder = testing_support::StartProcess("/usr/bin/flock", {lock, "sleep", "2"});
  ASSERT_TRUE(lockIsHeld(lock));
  ASSERT_TRUE(run({{{"C-u"}, "ttyS0", {"Enter"}, kMainMenu}}));
  EXPECT_TRUE(terminal().Shows("ttyS0"));
  EXPECT_EQ(holder.Wait().status, 0);
  EXPECT_EQ(SetCommands(), "set-console -- ttyS0\n");
  EXPECT_EQ(RunOnBoard({"get-console"}).out, "ttyS0\n");
}

// A text that looks like a flag reaches drusk-control and whiptail as a text.
TEST_F(MenuChangesTest, TextsBeginningWithADashAreSetAsTyped) {
  ASSERT_TRUE(StartMenu());
  ASSERT_TRUE(Open(kConsole, kConsoleInput));
  ASSERT_TRUE(run({{{"C-u"}, "--help", {"Enter"}, kMainMenu}}));
  ASSERT_TRUE(Open(kCustomPorts, kPortGroups));
  ASSERT_TRUE(run({{{"Home", "Down", "Down", "Enter"}, "", {}, "Интерфейс группы портов 3"},
                   {{}, "-pwm1", {"Enter"}, "3 -pwm1"}}));
  ASSERT_TRUE(BackToMainMenu({"Escape"}));
  EXPECT_TRUE(terminal().Shows("3: -pwm1"));
  EXPECT_NE(lineWith(terminal().Screen(), kMainMenuItems[kConsole]).find("--help"),
            std::string::npos);
  ASSERT_TRUE(Open(kConsole, kConsoleInput));
  EXPECT_TRUE(terminal().Shows("--help___"));
  EXPECT_EQ(SetCommands(), "set-console -- --help\nset-custom-port -- 3 -pwm1\n");
  EXPECT_EQ(Board(),
            TwinAfter({{"set-console", "--", "--help"}, {"set-custom-port", "--", "3", "-pwm1"}}));
}

TEST_F(MenuChangesTest, EscapeOrCancelInEveryDialogChangesNothing) {
  const BoardFiles before = Board();
  // From the list or the input field, Tab reaches OK and then Cancel.
  const std::vector<std::string> cancel = {"Tab", "Tab", "Enter"};
  const std::vector<std::string> escape = {"Escape"};
  const std::vector<std::string> openGroup3 = {"Home", "Down", "Down", "Enter"};
  struct Row {
    MainMenuItem item;
    std::string prompt;
    std::vector<Step> steps;
  } const rows[] = {
      {kPinout, kPinoutList, {{{"Home", "Down", "Space"}, "", escape, ""}}},
      {kPinout, kPinoutList, {{{"Home", "Down", "Space"}, "", cancel, ""}}},
      {kCustomPorts, kPortGroups, {{escape, "", {}, ""}}},
      {kCustomPorts, kPortGroups, {{cancel, "", {}, ""}}},
      {kCustomPorts,
       kPortGroups,
       {{openGroup3, "", {}, "Интерфейс группы портов 3"},
        {{}, "pwm1", escape, kPortGroups},
        {openGroup3, "", {}, "Интерфейс группы портов 3"},
        {{}, "pwm1", cancel, kPortGroups},
        {escape, "", {}, ""}}},
      {kI2C, kI2CList, {{{"Home", "Down", "Space"}, "", escape, ""}}},
      {kI2C, kI2CList, {{{"Home", "Down", "Space"}, "", cancel, ""}}},
      {kConsole, kConsoleInput, {{{"C-u"}, "ttyS9", escape, ""}}},
      {kConsole, kConsoleInput, {{{"C-u"}, "ttyS9", cancel, ""}}},
      {kLogLevel, kLogLevels, {{{"Home", "Space"}, "", escape, ""}}},
      {kLogLevel, kLogLevels, {{{"Home", "Space"}, "", cancel, ""}}},
      {kBootMessage, kBootMessageQuestion, {{escape, "", {}, ""}}},
  };
  ASSERT_TRUE(StartMenu());
  for (const Row& row : rows) {
    SCOPED_TRACE(kMainMenuItems[row.item]);
    ASSERT_TRUE(Open(row.item, row.prompt));
    ASSERT_TRUE(run(row.steps));
    ASSERT_TRUE(terminal().Shows(kMainMenu));
    ASSERT_EQ(SetCommands(), "");
  }
  EXPECT_EQ(Board(), before);
  // Nothing changed, so Finish asks nothing.
  ASSERT_TRUE(Finish());
  EXPECT_EQ(ExitStatus(), 0);
  EXPECT_FALSE(RebootCalled());
}

TEST_F(MenuChangesTest, FailingSetShowsItsMessageAndChangesNothing) {
  const BoardFiles before = Board();
  struct Row {
    MainMenuItem item;
    std::string prompt;
    Step change;
    std::string command;
  } const rows[] = {
      {kPinout, kPinoutList, {{"Home", "Down", "Space", "Enter"}, "", {}, ""}, "set-pinout"},
      {kConsole, kConsoleInput, {{"C-u"}, "ttyS0", {"Enter"}, ""}, "set-console"},
      {kLogLevel, kLogLevels, {{"Home", "Space", "Enter"}, "", {}, ""}, "set-kernel-log-level"},
  };
  Launch launch;
  launch.readOnlyBoot = true;
  Start(launch);
  ASSERT_TRUE(terminal().Shows(kMainMenu));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    ASSERT_TRUE(Open(row.item, row.prompt));
    ASSERT_TRUE(run({row.change}));
    // The message begins its line: the fatal line's time stamp is gone.
    ASSERT_TRUE(terminal().Shows("│ При выполнении команды " + row.command + " произошла ошибка:"));
    EXPECT_TRUE(terminal().Shows("read-only"));
    ASSERT_TRUE(BackToMainMenu({"Enter"}));
  }
  EXPECT_EQ(Board(), before);
  ASSERT_TRUE(Finish());
  EXPECT_EQ(ExitStatus(), 0);
  EXPECT_FALSE(RebootCalled());
}

TEST_F(MenuChangesTest, ValueThatCannotBeReadShowsWhyWhenChosen) {
  std::remove((board_ + "/etc/drusk-control/drusk-pinout").c_str());
  ASSERT_TRUE(StartMenu());
  const std::string screen = terminal().Screen();
  EXPECT_NE(lineWith(screen, kMainMenuItems[kPinout]).find("не удалось прочитать"),
            std::string::npos)
      << screen;
  EXPECT_NE(lineWith(screen, kMainMenuItems[kConsole]).find("serial"), std::string::npos) << screen;
  ASSERT_TRUE(Open(kPinout, "│ При выполнении команды get-pinout произошла ошибка:"));
  EXPECT_TRUE(terminal().Shows("drusk-pinout:"));
  ASSERT_TRUE(BackToMainMenu({"Enter"}));
  EXPECT_EQ(SetCommands(), "");
}

TEST_F(MenuChangesTest, FinishAfterABootLoaderChangeRebootsOnYes) {
  ASSERT_TRUE(StartMenu());
  ASSERT_TRUE(Open(kConsole, kConsoleInput));
  ASSERT_TRUE(run({{{"C-u"}, "ttyS0", {"Enter"}, kMainMenu}}));
  ASSERT_TRUE(Finish());
  ASSERT_TRUE(terminal().Shows(kRebootQuestion));
  terminal().Press({"Enter"});
  EXPECT_EQ(ExitStatus(), 0);
  EXPECT_TRUE(RebootCalled());
}

TEST_F(MenuChangesTest, EscapeFromTheMainMenuAfterABootLoaderChangeAsksToo) {
  ASSERT_TRUE(StartMenu());
  ASSERT_TRUE(Open(kLogLevel, kLogLevels));
  ASSERT_TRUE(BackToMainMenu({"Home", "Space", "Enter"}));
  terminal().Press({"Escape"});
  ASSERT_TRUE(terminal().Shows(kRebootQuestion));
  terminal().Press({"Tab", "Enter"});
  EXPECT_EQ(ExitStatus(), 0);
  EXPECT_FALSE(RebootCalled());
}

TEST_F(MenuChangesTest, FinishWithoutABootLoaderChangeAsksNothing) {
  ASSERT_TRUE(StartMenu());
  ASSERT_TRUE(Open(kBootMessage, kBootMessageQuestion));
  ASSERT_TRUE(BackToMainMenu({"Left", "Enter"}));
  ASSERT_TRUE(Open(kCustomPorts, kPortGroups));
  ASSERT_TRUE(run({{{"Home", "Enter"}, "", {}, "Интерфейс группы портов 1"},
                   {{"C-u"}, "uart4", {"Enter"}, "1 uart4"}}));
  ASSERT_TRUE(BackToMainMenu({"Escape"}));
  ASSERT_TRUE(Finish());
  EXPECT_EQ(ExitStatus(), 0);
  EXPECT_EQ(SetCommands(), "set-boot-message -- true\nset-custom-port -- 1 uart4\n");
  EXPECT_FALSE(RebootCalled());
}

}  // namespace
}  // namespace menu_test
