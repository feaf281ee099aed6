#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "internal/files/run_lock.hpp"
#include "tests/menu/terminal.hpp"
#include "tests/support/files.hpp"
#include "tests/support/process.hpp"

namespace menu_test {

// The main menu's prompt and its lines, top to bottom, each shown after its number.
inline const std::string kMainMenu = "Выберите настройку:";
inline const std::vector<std::string> kMainMenuItems = {"Распиновка",
                                                        "Группы портов",
                                                        "Быстрый режим I2C",
                                                        "Консольный порт",
                                                        "Уровень логирования ядра",
                                                        "Сообщения загрузчика",
                                                        "Готово"};
enum MainMenuItem { kPinout, kCustomPorts, kI2C, kConsole, kLogLevel, kBootMessage, kFinish };

// The question that Finish asks after a change that the boot loader reads, and the line that the
// menu leaves when the answer is no.
inline const std::string kRebootQuestion = "Перезагрузить плату сейчас?";
inline const std::string kReminder =
    "drusk-config: изменения вступят в силу при следующей загрузке платы";

// The prompts of the dialogs that the main menu opens.
inline const std::string kPinoutList = "Выберите распиновку";
inline const std::string kPortGroups = "Выберите группу портов";
inline const std::string kI2CList = "Отметьте шины I2C";
inline const std::string kConsoleInput = "Консольный порт:";
inline const std::string kLogLevels = "Выберите уровень логирования ядра";
inline const std::string kBootMessageQuestion = "Выводить сообщения загрузчика";

// What the menu shows while a set waits for another run of drusk-control.
inline const std::string kWaitingBox = "Меню ждёт завершения другого запуска drusk-control";
// The word beside a value that the boot loader's file does not match, and the question that
// Finish then asks first.
inline const std::string kDiffers = "расходится";
inline const std::string kLeaveAnyway = "Выйти из меню всё равно?";

// Keys pressed in a dialog, then text typed, then keys again, then what the screen shows next.
struct Step {
  std::vector<std::string> keys;
  std::string typed;
  std::vector<std::string> thenKeys;
  std::string shows;
};

// The row of `screen` that holds `text`.
std::string LineWith(const std::string& screen, const std::string& text);

// Each of a board's files, by its path under the board's root, with its content.
using BoardFiles = std::map<std::string, std::string>;

// How drusk-config is started.
struct Launch {
  int columns = 80;
  int rows = 24;
  std::string before;    // shell words before drusk-config, such as a change of user or TERM=
  std::string redirect;  // a redirection of its standard input or output
  std::string program;   // the drusk-config to run, when not the one under test
  // Directories of the board, such as "boot", made read-only for this menu alone.
  std::vector<std::string> readOnly;
  // Tells the files of a second menu on the same board (its exit status, its standard error)
  // from the first's.
  std::string name;
};

// drusk-config under test: the board is a copy of the example board; the drusk-control on PATH
// runs on it and records each call; the reboot on PATH records that it was called; DRUSK_ROOT
// points the menu at the board's boot environment file and reboot-required files. The program
// and the tool can be pointed elsewhere (such as a package's installed copy): DRUSK_CONFIG names
// the drusk-config to run, DRUSK_ROOTED_TOOL a program run as `TOOL ROOT ARGS...` that works as
// drusk-control on the board under ROOT.
class MenuTest : public testing::Test {
 protected:
  MenuTest();
  static std::string MenuProgram();
  // The menu runs only as root.
  void SetUp() override;

  // Starts drusk-config in a terminal of its own.
  std::unique_ptr<Terminal> Launched(const Launch& launch);
  // Starts drusk-config in the terminal that the test's steps use.
  void Start(const Launch& launch = {}) { terminal_ = Launched(launch); }
  // Starts drusk-config and waits for the main menu.
  testing::AssertionResult StartMenu();
  Terminal& terminal() { return *terminal_; }
  // Chooses line `item` of the main menu and waits for what it opens to show `prompt`.
  testing::AssertionResult Open(MainMenuItem item, const std::string& prompt = "");
  // Presses `keys` and waits for the main menu.
  testing::AssertionResult BackToMainMenu(const std::vector<std::string>& keys);
  testing::AssertionResult Finish() { return Open(kFinish); }
  testing::AssertionResult Run(const std::vector<Step>& steps);

  // Waits for drusk-config (the one started with `name`) to end; its exit status, or -1 when it
  // does not end.
  int ExitStatus(const std::string& name = "");
  std::string Stderr(const std::string& name = "") const;
  // The process id of drusk-config (the one started with `name`), or -1 when it never starts.
  pid_t MenuId(const std::string& name = "");
  // The set commands that drusk-config ran, one per line, as their arguments.
  std::string SetCommands() const;
  bool RanTheTool() const;
  bool RebootCalled() const;
  // The board's /run/reboot-required and /run/reboot-required.pkgs, each empty when missing.
  std::string RebootRequired() const;
  std::string RebootRequiredPackages() const;

  // Runs drusk-control on the board, as the menu's drusk-control does.
  testing_support::Outcome RunOnBoard(const std::vector<std::string>& args) const;
  // Holds the run lock as another run of drusk-control would.
  files::RunLock HoldLock();
  // Whether a set gives up waiting for the lock only after its full minute: the tool under test
  // is not this build's, whose wait a test can shorten with DRUSK_LOCK_WAIT_SECONDS.
  static bool WaitsTheFullMinute();
  // The row of the main menu now shown for `item`.
  std::string MainMenuRow(MainMenuItem item) {
    return LineWith(terminal().Screen(), kMainMenuItems[item]);
  }
  BoardFiles Board() const { return FilesOf(board_); }
  static BoardFiles FilesOf(const std::string& root);
  // The files of a copy of the example board after drusk-control ran each of `commands`.
  static BoardFiles TwinAfter(const std::vector<std::vector<std::string>>& commands);

  std::string path(const std::string& relative) const { return work_ / relative; }
  // The shell script that starts drusk-config as `launch` says.
  std::string launchScript(const Launch& launch) const;

  testing_support::TempDir work_;
  std::string board_;
  std::unique_ptr<Terminal> terminal_;
};

}  // namespace menu_test
