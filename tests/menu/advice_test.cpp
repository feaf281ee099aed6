// Where a value cannot be read or a change cannot be made, drusk-config shows drusk-control's
// own message and adds a line that tells the person what to do, naming the file.
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/menu/menu_fixture.hpp"

namespace menu_test {
namespace {

const std::string kPinoutState = "/etc/drusk-control/drusk-pinout";
const std::string kControlFile = "/etc/drusk-control/drusk-control.yml";
const std::string kBootEnvironment = "/boot/druskEnv.txt";

class MenuAdviceTest : public MenuTest {
 protected:
  void replaceInBoardFile(const std::string& file, const std::string& from, const std::string& to) {
    std::string content = Board()[file];
    content.replace(content.find(from), from.size(), to);
    testing_support::WriteFile(board_ + file, content);
  }
};

// Without its state file no pin-out can be recorded: the dialog names the file and how to make
// it, and a pin-out chosen anyway changes nothing, the boot loader's file included.
TEST_F(MenuAdviceTest, AMissingPinoutStateFileIsNamedAndNothingChanges) {
  const BoardFiles before = Board();
  std::remove((board_ + kPinoutState).c_str());
  ASSERT_TRUE(StartMenu());
  EXPECT_NE(MainMenuRow(kPinout).find("не удалось прочитать"), std::string::npos);
  ASSERT_TRUE(Open(kPinout, kPinoutList));
  EXPECT_TRUE(terminal().ShowsInBox("no such file or directory"));
  EXPECT_TRUE(
      terminal().ShowsInBox("drusk-control его не создаёт; создайте его командой sudo touch"));
  EXPECT_EQ(terminal().Screen().find("(*)"), std::string::npos) << terminal().Screen();
  terminal().Press({"Home", "Down", "Space", "Enter"});
  ASSERT_TRUE(terminal().ShowsInBox("При выполнении команды set-pinout произошла ошибка:"));
  EXPECT_TRUE(terminal().ShowsInBox("Что делать: файла"));
  EXPECT_TRUE(terminal().ShowsInBox("Ничего не изменено."));
  ASSERT_TRUE(BackToMainMenu({"Enter"}));
  // Nothing for the boot loader to read: Finish asks nothing.
  ASSERT_TRUE(Finish());
  EXPECT_EQ(ExitStatus(), 0);
  EXPECT_FALSE(RebootCalled());
  EXPECT_FALSE(testing_support::Exists(board_ + kPinoutState));
  for (const std::string& file : {kBootEnvironment, kControlFile}) {
    EXPECT_EQ(testing_support::ReadFile(board_ + file), before.at(file)) << file;
  }
}

// A state that names no pin-out of the control file is shown as such, and OK without a choice
// says that nothing was chosen instead of doing nothing without a word.
TEST_F(MenuAdviceTest, AStateThatNamesNoPinout) {
  testing_support::WriteFile(board_ + kPinoutState, "7");
  ASSERT_TRUE(StartMenu());
  EXPECT_NE(MainMenuRow(kPinout).find("7 — нет такой раскладки"), std::string::npos)
      << terminal().Screen();
  ASSERT_TRUE(Open(kPinout, kPinoutList));
  EXPECT_TRUE(terminal().ShowsInBox("Сейчас: 7 — нет такой раскладки: в"));
  EXPECT_EQ(terminal().Screen().find("(*)"), std::string::npos) << terminal().Screen();
  terminal().Press({"Enter"});
  ASSERT_TRUE(terminal().ShowsInBox("Ничего не выбрано, ничего не изменено."));
  terminal().Press({"Enter"});
  ASSERT_TRUE(terminal().Shows(kPinoutList));
  ASSERT_TRUE(BackToMainMenu({"Home", "Down", "Space", "Enter"}));
  EXPECT_TRUE(terminal().Shows("2: uart3 i2c2 pwm1"));
  EXPECT_EQ(SetCommands(), "set-pinout -- 2\n");
}

// The errors that a person meets, each with drusk-control's message and the line that says what
// to do.
TEST_F(MenuAdviceTest, MessagesSayWhatToDo) {
  const struct Row {
    std::string name;
    std::function<void()> prepare;  // makes the board fail so, before the menu starts
    std::string before;             // Launch::before
    MainMenuItem item;
    std::string prompt;
    Step step;
    std::vector<std::string> shows;
    bool holdsTheLock = false;
  } rows[] = {
      {"a value refused for the boot loader",
       [] {},
       "",
       kConsole,
       kConsoleInput,
       {{"C-u"}, "a#b", {"Enter"}, ""},
       {"загрузчик прочёл бы \"a#b\" иначе",
        "Что делать: введите значение без того, что названо выше", "ничего не изменено"}},
      {"a key that a later section of the boot loader's file holds",
       [this] {
         testing_support::WriteFile(board_ + kBootEnvironment,
                                    Board()[kBootEnvironment] + "[later]\noverlays=uart1\n");
       },
       "",
       kPinout,
       kPinoutList,
       {{"Enter"}, "", {}, ""},
       {"ключ \"overlays\" есть и в секции \"later\" ниже",
        "Что делать: уберите строку этого ключа из секции ниже в"}},
      {"a control file that cannot be read",
       [this] { testing_support::WriteFile(board_ + kControlFile, "pinout:\n  - a\n - b\n"); },
       "",
       kConsole,
       kConsoleInput,
       {},
       {"хранилища druskControlStorage: yaml: line 3", "Что делать: исправьте файл",
        "drusk-control.yml в указанном месте"}},
      {"a kernel log level that is no number",
       [this] { replaceInBoardFile(kBootEnvironment, "loglevel=4", "loglevel=quiet"); },
       "",
       kLogLevel,
       kLogLevels,
       {},
       {"ParseUint: parsing \"quiet\"", "Что делать: у loglevel в",
        "не число от 0 до 255; выберите уровень"}},
      {"the wait for another run that ends",
       [] {},
       "DRUSK_LOCK_WAIT_SECONDS=1",
       kConsole,
       kConsoleInput,
       {{"C-u"}, "ttyS0", {"Enter"}, ""},
       {"Ошибка при ожидании другого запуска drusk-control",
        "Что делать: другой запуск drusk-control (меню, Ansible или команда) не закончился"},
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.holdsTheLock && WaitsTheFullMinute()) continue;  // longer than a screen is awaited
    testing_support::CopyExampleBoard(board_);
    row.prepare();
    const BoardFiles prepared = Board();
    std::optional<files::RunLock> other;
    if (row.holdsTheLock) other.emplace(HoldLock());
    Launch launch;
    launch.before = row.before;
    Start(launch);
    ASSERT_TRUE(terminal().Shows(kMainMenu));
    ASSERT_TRUE(Open(row.item, row.prompt));
    ASSERT_TRUE(Run({row.step}));
    for (const std::string& text : row.shows) EXPECT_TRUE(terminal().ShowsInBox(text));
    EXPECT_EQ(Board(), prepared);
  }
}

// A set of any bus writes the tokens of buses 1 to 3, so with two flags in the control file none
// can succeed: the dialog says why instead of offering buses whose every set is refused.
TEST_F(MenuAdviceTest, BusesThatNoSetCanChangeAreNotOffered) {
  testing_support::WriteFile(board_ + kControlFile,
                             "pinout: [uart3 spi1]\ncustom_pinout: [uart3]\n"
                             "i2c_fast_mode: [true, false]\n");
  const BoardFiles before = Board();
  ASSERT_TRUE(StartMenu());
  ASSERT_TRUE(Open(kI2C, "Быстрый режим I2C здесь изменить нельзя"));
  EXPECT_TRUE(terminal().ShowsInBox("в списке i2c_fast_mode файла"));
  EXPECT_TRUE(terminal().ShowsInBox("шин 2, а drusk-control при каждом изменении записывает"));
  EXPECT_TRUE(terminal().ShowsInBox("допишите в этот список недостающие шины"));
  ASSERT_TRUE(BackToMainMenu({"Enter"}));
  EXPECT_EQ(SetCommands(), "");
  EXPECT_EQ(Board(), before);
}

}  // namespace
}  // namespace menu_test
