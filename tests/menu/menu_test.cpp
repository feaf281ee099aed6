// drusk-config driven as a person would, in a real terminal: what it shows, what it changes in the
// board's files, and that leaving a dialog changes nothing.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/menu/menu_fixture.hpp"

namespace menu_test {
namespace {

// Adds to MenuTest only a helper shared by the tests that end at the reboot question.
class MenuChangesTest : public MenuTest {
 protected:
  // Changes the console, which the boot loader reads, and chooses Finish: it asks to reboot.
  testing::AssertionResult changeConsoleThenFinish() {
    // Each step returns its own failure, so the caller's ASSERT names the step that stopped rather
    // than only the final check.
    if (auto started = StartMenu(); !started) return started;
    if (auto opened = Open(kConsole, kConsoleInput); !opened) return opened;
    // C-u empties the field before typing, so "ttyS0" becomes the whole value instead of being
    // added to the current one.
    if (auto changed = Run({{{"C-u"}, "ttyS0", {"Enter"}, kMainMenu}}); !changed) return changed;
    if (auto finished = Finish(); !finished) return finished;
    return terminal().Shows(kRebootQuestion);
  }
};

// Every value is set beforehand through drusk-control, and the menu is only looked at, so it must
// show them and run no set of its own.
TEST_F(MenuChangesTest, MainMenuListsTheCurrentValues) {
  for (const std::vector<std::string>& command :
       std::vector<std::vector<std::string>>{{"set-pinout", "3"},
                                             {"set-custom-port", "3", "pwm1"},
                                             {"set-i2c-fast-mode", "3", "true"},
                                             {"set-console", "ttyS2"},
                                             {"set-kernel-log-level", "7"},
                                             {"set-boot-message", "true"}}) {
    // These runs bypass the menu, so they are not among SetCommands; the empty result at the end
    // of the test depends on that.
    ASSERT_EQ(RunOnBoard(command).status, 0);
  }
  ASSERT_TRUE(StartMenu());
  const std::string screen = terminal().Screen();
  const std::pair<MainMenuItem, std::string> rows[] = {
      {kPinout, "3: uart1 uart2 uart3"}, {kCustomPorts, "1: uart3  2: spi1  3: pwm1"},
      {kI2C, "1: вкл  2: выкл  3: вкл"}, {kConsole, "ttyS2"},
      {kLogLevel, "7 KERN_DEBUG"},       {kBootMessage, "вкл"},
  };
  // Each value is searched for only in its own item's row, so a value shown on some other row does
  // not pass.
  for (const auto& [item, value] : rows) {
    const std::string line = LineWith(screen, kMainMenuItems[item]);
    EXPECT_NE(line.find(value), std::string::npos) << kMainMenuItems[item] << "\n" << screen;
  }
  // Each line is numbered, as board menus number theirs.
  for (std::size_t item = 0; item < kMainMenuItems.size(); ++item) {
    // Numbers start at 1: item 0 must read "1 Распиновка" and item 6 "7 Готово".
    EXPECT_NE(screen.find(std::to_string(item + 1) + " " + kMainMenuItems[item]), std::string::npos)
        << screen;
  }
  EXPECT_EQ(SetCommands(), "");
}

// Radio lists start with the current value, so it is in view however long the list, and say how
// to choose.
TEST_F(MenuChangesTest, RadioListsShowTheCurrentValueFirst) {
  ASSERT_EQ(RunOnBoard({"set-pinout", "3"}).status, 0);
  ASSERT_EQ(RunOnBoard({"set-kernel-log-level", "6"}).status, 0);
  ASSERT_TRUE(StartMenu());
  // `first` is the marked current value and `second` is the list's first other entry; the current
  // one must come earlier on the screen.
  const struct {
    MainMenuItem item;
    std::string prompt;
    std::string first;
    std::string second;
  } rows[] = {{kPinout, kPinoutList, "(*) 3", "( ) 1"}, {kLogLevel, kLogLevels, "(*) 6", "( ) 0"}};
  for (const auto& row : rows) {
    ASSERT_TRUE(Open(row.item, row.prompt));
    ASSERT_TRUE(terminal().Shows("Пробел выбирает, Enter подтверждает."));
    const std::string screen = terminal().Screen();
    // A missing current value gives npos, the largest size_t, so the comparison fails.
    EXPECT_LT(screen.find(row.first), screen.find(row.second)) << screen;
    ASSERT_TRUE(BackToMainMenu({"Escape"}));
  }
  EXPECT_EQ(SetCommands(), "");
}

// Every box is as high as its text and as wide as the screen's box: a long prompt is shown whole,
// and a long value is cut at the box's edge instead of running over it.
TEST_F(MenuChangesTest, BoxesHoldTheirTextAndValues) {
  // 100 characters is longer than the default 80-column screen, so the box can only hold this
  // value by cutting it.
  const std::string longInterface(100, 'u');
  ASSERT_EQ(RunOnBoard({"set-custom-port", "3", longInterface}).status, 0);
  ASSERT_TRUE(StartMenu());
  // A box row starts with three spaces and the left border; it must also end with the right
  // border, which a value running past the edge would push off.
  const auto insideTheBox = [](const std::string& screen) {
    std::size_t start = 0;
    while (start < screen.size()) {
      const std::size_t end = screen.find('\n', start);
      const std::string row = screen.substr(start, end - start);
      if (row.starts_with("   │") && !row.ends_with("│")) return false;
      start = end + 1;
    }
    return true;
  };
  ASSERT_TRUE(Open(kCustomPorts, "распиновка custom."));
  EXPECT_TRUE(insideTheBox(terminal().Screen())) << terminal().Screen();
  ASSERT_TRUE(BackToMainMenu({"Escape"}));
  ASSERT_TRUE(Open(kPinout, kPinoutList));
  // The custom pin-out's line ends in the first letters of the long interface, cut where the box
  // ends.
  EXPECT_TRUE(terminal().Shows("custom  uart3 spi1 uuuu"));
  EXPECT_TRUE(insideTheBox(terminal().Screen())) << terminal().Screen();
  ASSERT_TRUE(BackToMainMenu({"Escape"}));
  EXPECT_EQ(SetCommands(), "");
}

TEST_F(MenuChangesTest, ChoosingPinout2ChangesTheFilesAsTheCommandDoes) {
  ASSERT_TRUE(StartMenu());
  ASSERT_TRUE(Open(kPinout, kPinoutList));
  // Home goes to the top, Down to the second entry (pin-out 2), Space marks it and Enter confirms,
  // which returns to the main menu.
  ASSERT_TRUE(BackToMainMenu({"Home", "Down", "Space", "Enter"}));
  EXPECT_TRUE(terminal().Shows("2: uart3 i2c2 pwm1"));
  // The menu puts "--" before the arguments it passes to drusk-control.
  EXPECT_EQ(SetCommands(), "set-pinout -- 2\n");
  // TwinAfter runs the command on a fresh copy of the example board; equal files mean the menu
  // changed exactly what the command changes, no more.
  EXPECT_EQ(Board(), TwinAfter({{"set-pinout", "2"}}));
}

TEST_F(MenuChangesTest, CustomPortEditedThenCustomChosen) {
  ASSERT_TRUE(StartMenu());
  ASSERT_TRUE(Open(kCustomPorts, kPortGroups));
  // The first step opens group 3's input; the second types into it, and Enter goes back to the
  // group list, which then shows "3 pwm1".
  ASSERT_TRUE(Run({{{"Home", "Down", "Down", "Enter"}, "", {}, "Интерфейс группы портов 3"},
                   {{}, "pwm1", {"Enter"}, "3 pwm1"}}));
  ASSERT_TRUE(BackToMainMenu({"Escape"}));
  ASSERT_TRUE(Open(kPinout, kPinoutList));
  // Three Downs from Home reach the fourth entry, custom.
  ASSERT_TRUE(BackToMainMenu({"Home", "Down", "Down", "Down", "Space", "Enter"}));
  EXPECT_TRUE(terminal().Shows("custom: uart3 spi1 pwm1"));
  // The sets run in the order they were confirmed in the dialogs.
  EXPECT_EQ(SetCommands(), "set-custom-port -- 3 pwm1\nset-pinout -- custom\n");
  EXPECT_EQ(Board(), TwinAfter({{"set-custom-port", "3", "pwm1"}, {"set-pinout", "custom"}}));
}

// OK confirms every mark: each bus is set as it is marked, and only the toggled one changes.
TEST_F(MenuChangesTest, TheI2CListSetsEveryBusAsMarked) {
  ASSERT_TRUE(StartMenu());
  ASSERT_TRUE(Open(kI2C, kI2CList));
  // Space turns on bus 2; Enter is OK, which sets all three buses as they are marked.
  ASSERT_TRUE(BackToMainMenu({"Home", "Down", "Space", "Enter"}));
  EXPECT_TRUE(terminal().Shows("1: вкл  2: вкл  3: выкл"));
  EXPECT_EQ(SetCommands(),
            "set-i2c-fast-mode -- 1 true\nset-i2c-fast-mode -- 2 true\n"
            "set-i2c-fast-mode -- 3 false\n");
  // A twin with only bus 2 changed matches, so setting buses 1 and 3 to the values they already
  // had writes nothing different.
  EXPECT_EQ(Board(), TwinAfter({{"set-i2c-fast-mode", "2", "true"}}));
}

TEST_F(MenuChangesTest, ConsoleLogLevelAndBootMessageAreSet) {
  ASSERT_TRUE(StartMenu());
  ASSERT_TRUE(Open(kConsole, kConsoleInput));
  ASSERT_TRUE(Run({{{"C-u"}, "ttyS0", {"Enter"}, kMainMenu}}));
  ASSERT_TRUE(Open(kLogLevel, kLogLevels));
  // From Home, seven Downs reach the eighth entry; with the current level shown first, that entry
  // is level 7, which the row then shows.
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

// A text that looks like a flag reaches drusk-control and whiptail as a text.
TEST_F(MenuChangesTest, TextsBeginningWithADashAreSetAsTyped) {
  ASSERT_TRUE(StartMenu());
  ASSERT_TRUE(Open(kConsole, kConsoleInput));
  ASSERT_TRUE(Run({{{"C-u"}, "--help", {"Enter"}, kMainMenu}}));
  ASSERT_TRUE(Open(kCustomPorts, kPortGroups));
  ASSERT_TRUE(Run({{{"Home", "Down", "Down", "Enter"}, "", {}, "Интерфейс группы портов 3"},
                   {{}, "-pwm1", {"Enter"}, "3 -pwm1"}}));
  ASSERT_TRUE(BackToMainMenu({"Escape"}));
  EXPECT_TRUE(terminal().Shows("3: -pwm1"));
  EXPECT_NE(LineWith(terminal().Screen(), kMainMenuItems[kConsole]).find("--help"),
            std::string::npos);
  ASSERT_TRUE(Open(kConsole, kConsoleInput));
  // The field opens with the stored value followed by its blank fill.
  EXPECT_TRUE(terminal().Shows("--help___"));
  // Because the menu inserts "--", drusk-control takes "--help" and "-pwm1" as values, and the
  // twin has to be given "--" explicitly for the same result.
  EXPECT_EQ(SetCommands(), "set-console -- --help\nset-custom-port -- 3 -pwm1\n");
  EXPECT_EQ(Board(),
            TwinAfter({{"set-console", "--", "--help"}, {"set-custom-port", "--", "3", "-pwm1"}}));
}

TEST_F(MenuChangesTest, EscapeOrCancelInEveryDialogChangesNothing) {
  // A snapshot taken before the menu starts, compared once every dialog has been left.
  const BoardFiles before = Board();
  // From the list or the input field, Tab reaches OK and then Cancel.
  const std::vector<std::string> cancel = {"Tab", "Tab", "Enter"};
  const std::vector<std::string> escape = {"Escape"};
  // Opens group 3's input; in the rows, leaving that input returns to the group list, and a final
  // Escape leaves the list.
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
    // After each row the main menu is back and nothing has been set, and SCOPED_TRACE names the
    // dialog of any row that fails.
    ASSERT_TRUE(Run(row.steps));
    ASSERT_TRUE(terminal().Shows(kMainMenu));
    ASSERT_EQ(SetCommands(), "");
  }
  EXPECT_EQ(Board(), before);
  // Nothing changed, so Finish asks nothing.
  ASSERT_TRUE(Finish());
  // With nothing changed, Finish exits at once with status 0 and never runs reboot.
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
      {kLogLevel,
       kLogLevels,
       {{"Home", "Down", "Space", "Enter"}, "", {}, ""},
       "set-kernel-log-level"},
  };
  Launch launch;
  // Only this menu sees "boot" as read-only, so every set that writes there fails while the test
  // can still read the board.
  launch.readOnly = {"boot"};
  // Start is used here instead of StartMenu because it takes this launch; the wait for the main
  // menu follows by hand.
  Start(launch);
  ASSERT_TRUE(terminal().Shows(kMainMenu));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    ASSERT_TRUE(Open(row.item, row.prompt));
    ASSERT_TRUE(Run({row.change}));
    // The message begins its line: the fatal line's time stamp is gone.
    ASSERT_TRUE(terminal().Shows("│ При выполнении команды " + row.command + " произошла ошибка:"));
    EXPECT_TRUE(terminal().Shows("read-only"));
    EXPECT_TRUE(terminal().ShowsInBox("Что делать: файловая система с"));
    EXPECT_TRUE(
        terminal().ShowsInBox("смонтирована только для чтения; перемонтируйте её для записи"));
    // Enter closes the error box and returns to the main menu for the next row.
    ASSERT_TRUE(BackToMainMenu({"Enter"}));
  }
  // The failed sets left every file as it was.
  EXPECT_EQ(Board(), before);
  ASSERT_TRUE(Finish());
  EXPECT_EQ(ExitStatus(), 0);
  EXPECT_FALSE(RebootCalled());
}

TEST_F(MenuChangesTest, FinishAfterABootLoaderChangeRebootsOnYes) {
  ASSERT_TRUE(changeConsoleThenFinish());
  // Enter presses Yes, the question's default.
  terminal().Press({"Enter"});
  EXPECT_EQ(ExitStatus(), 0);
  EXPECT_TRUE(RebootCalled());
}

// No leaves a line that says when the changes take effect.
TEST_F(MenuChangesTest, EscapeFromTheMainMenuAfterABootLoaderChangeAsksToo) {
  ASSERT_TRUE(StartMenu());
  ASSERT_TRUE(Open(kLogLevel, kLogLevels));
  ASSERT_TRUE(BackToMainMenu({"Home", "Down", "Space", "Enter"}));
  terminal().Press({"Escape"});
  ASSERT_TRUE(terminal().Shows(kRebootQuestion));
  // Tab moves to No before Enter.
  terminal().Press({"Tab", "Enter"});
  EXPECT_EQ(ExitStatus(), 0);
  // The reminder stays on the screen after the menu has ended.
  EXPECT_TRUE(terminal().Shows(kReminder));
  EXPECT_FALSE(RebootCalled());
}

// A reboot that fails is said in the menu's words, and the menu ends with its status.
TEST_F(MenuChangesTest, AFailingRebootIsShown) {
  // Replaces the recording reboot on PATH with a script that prints to standard error and exits 1;
  // mode 0755 keeps it executable.
  testing_support::WriteFile(
      path("bin/reboot"), "#!/bin/sh\necho 'Failed to connect to bus: No such file' >&2\nexit 1\n",
      0755);
  ASSERT_TRUE(changeConsoleThenFinish());
  terminal().Press({"Enter"});
  ASSERT_TRUE(terminal().Shows("Не удалось перезагрузить плату"));
  EXPECT_TRUE(terminal().Shows("с кодом 1."));
  EXPECT_TRUE(terminal().Shows("Failed to connect to bus: No such file"));
  EXPECT_TRUE(terminal().ShowsInBox("Что делать: перезагрузите плату сами, командой sudo reboot"));
  terminal().Press({"Enter"});
  // The menu ends with the failed reboot's status, 1, and still leaves the reminder.
  EXPECT_EQ(ExitStatus(), 1);
  EXPECT_TRUE(terminal().Shows(kReminder));
}

TEST_F(MenuChangesTest, FinishWithoutABootLoaderChangeAsksNothing) {
  ASSERT_TRUE(StartMenu());
  ASSERT_TRUE(Open(kBootMessage, kBootMessageQuestion));
  ASSERT_TRUE(BackToMainMenu({"Left", "Enter"}));
  ASSERT_TRUE(Open(kCustomPorts, kPortGroups));
  // Home and Enter open group 1; C-u empties its current interface before "uart4" is typed.
  ASSERT_TRUE(Run({{{"Home", "Enter"}, "", {}, "Интерфейс группы портов 1"},
                   {{"C-u"}, "uart4", {"Enter"}, "1 uart4"}}));
  ASSERT_TRUE(BackToMainMenu({"Escape"}));
  ASSERT_TRUE(Finish());
  EXPECT_EQ(ExitStatus(), 0);
  // Both sets ran, yet Finish asked nothing, exited 0 and never called reboot.
  EXPECT_EQ(SetCommands(), "set-boot-message -- true\nset-custom-port -- 1 uart4\n");
  EXPECT_FALSE(RebootCalled());
}

}  // namespace
}  // namespace menu_test
