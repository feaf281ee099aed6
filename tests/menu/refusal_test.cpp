// Where drusk-config cannot run, it says why in one line on standard error and ends with status 1
// before it shows or reads anything.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/menu/menu_fixture.hpp"
#include "tests/support/process.hpp"

namespace menu_test {
namespace {

const std::string kNoTerminal =
    "drusk-config: нужен терминал: запустите программу в терминале или в сеансе SSH\n";
const std::string kNotRoot = "drusk-config: нужны права root: запустите sudo drusk-config\n";

// These cases need no root: the menu refuses before it needs anything else.
class RefusalTest : public MenuTest {
 protected:
  void SetUp() override {}

  void expectRefusal(const std::string& message) {
    EXPECT_EQ(ExitStatus(), 1);
    EXPECT_EQ(Stderr(), message);
    EXPECT_FALSE(RanTheTool());
    EXPECT_EQ(terminal().Screen().find("drusk-config: настройка"), std::string::npos)
        << terminal().Screen();
  }
};

TEST_F(RefusalTest, WithoutATerminal) {
  const auto outcome = testing_support::RunProcess(
      "/usr/bin/env", {"PATH=" + path("bin") + ":/usr/bin:/bin", MenuProgram()});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, kNoTerminal);
  EXPECT_FALSE(RanTheTool());
}

TEST_F(RefusalTest, HelpOrAnArgument) {
  const struct {
    std::string argument;
    int status;
    std::string out;
    std::string err;
  } rows[] = {
      {"--help", 0,
       "Использование: drusk-config\nМеню настройки платы поверх drusk-control; запускается от "
       "root в терминале.\n",
       ""},
      {"-h", 0,
       "Использование: drusk-config\nМеню настройки платы поверх drusk-control; запускается от "
       "root в терминале.\n",
       ""},
      {"pinout", 1, "",
       "drusk-config: неизвестный аргумент: pinout (программа не принимает аргументов)\n"},
  };
  for (const auto& row : rows) {
    const auto outcome = testing_support::RunProcess(MenuProgram(), {row.argument});
    EXPECT_EQ(outcome.status, row.status) << row.argument;
    EXPECT_EQ(outcome.out, row.out) << row.argument;
    EXPECT_EQ(outcome.err, row.err) << row.argument;
  }
  EXPECT_FALSE(RanTheTool());
}

TEST_F(RefusalTest, WhenInputOrOutputIsNoTerminal) {
  for (const std::string& redirect :
       {std::string("</dev/null"), std::string(">/dev/null"), ">" + path("out")}) {
    SCOPED_TRACE(redirect);
    Launch launch;
    launch.redirect = redirect;
    Start(launch);
    expectRefusal(kNoTerminal);
  }
}

TEST_F(RefusalTest, WhenNotRoot) {
  Launch launch;
  if (geteuid() == 0) {
    // A user other than root must be able to reach the program.
    std::filesystem::create_directory(path("public"));
    std::filesystem::copy_file(MenuProgram(), path("public/drusk-config"));
    ASSERT_EQ(chmod(work_.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(path("public").c_str(), 0755), 0);
    ASSERT_EQ(chmod(path("public/drusk-config").c_str(), 0755), 0);
    launch.before = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    launch.program = path("public/drusk-config");
  }
  Start(launch);
  expectRefusal(kNotRoot);
}

// whiptail needs a terminal that can place the cursor; without one it would end at once as if
// cancelled.
TEST_F(RefusalTest, WhenTheTerminalCannotDrawTheMenu) {
  for (const std::string term : {"dumb", "", "no-such-terminal"}) {
    SCOPED_TRACE("TERM=" + term);
    Launch launch;
    launch.before = "TERM=" + term;
    Start(launch);
    expectRefusal("drusk-config: терминал не может показать меню (TERM=" + term +
                  "): задайте в TERM тип терминала, например linux, vt220 или xterm-256color\n");
  }
}

Launch sized(int columns, int rows) {
  Launch launch;
  launch.columns = columns;
  launch.rows = rows;
  return launch;
}

TEST_F(MenuTest, TerminalSmallerThanTheMenuGetsAMessage) {
  const struct {
    int columns;
    int rows;
  } tooSmall[] = {{75, 18}, {76, 17}, {40, 10}};
  for (const auto& size : tooSmall) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    Start(sized(size.columns, size.rows));
    EXPECT_EQ(ExitStatus(), 1);
    EXPECT_EQ(Stderr(),
              "drusk-config: окно терминала слишком мало для меню: нужно не меньше "
              "76x18 (столбцов x строк), сейчас " +
                  std::to_string(size.columns) + "x" + std::to_string(size.rows) + "\n");
    EXPECT_FALSE(RanTheTool());
  }
  Start(sized(76, 18));
  EXPECT_TRUE(terminal().Shows(kMainMenu));
}

}  // namespace
}  // namespace menu_test
