// The menu's documents against the menu itself: the manual page names every line of the main
// menu, and the user's guide shows the main menu as the example board's menu draws it.
#include <string>

#include <gtest/gtest.h>

#include "internal/cmdline/man_page.hpp"
#include "tests/menu/menu_fixture.hpp"
#include "tests/support/files.hpp"

namespace menu_test {
namespace {

TEST(MenuDocsTest, ManPageNamesEveryLineOfTheMainMenu) {
  const std::string page =
      testing_support::ReadFile(std::string(DRUSK_DOCS_DIR) + "/drusk-config.1");
  for (const std::string& item : kMainMenuItems) {
    EXPECT_NE(page.find(cmdline::Roff(item)), std::string::npos) << item;
  }
}

// The capture in the guide is the terminal's text, rows without their trailing blanks, up to the
// last row that is not empty.
TEST_F(MenuTest, TheGuideShowsTheMainMenuOfTheExampleBoard) {
  ASSERT_TRUE(StartMenu());
  std::string screen = terminal().Screen();
  screen.erase(screen.find_last_not_of('\n') + 1);
  const std::string guide =
      testing_support::ReadFile(std::string(DRUSK_SOURCE_DIR) + "/docs/using.md");
  EXPECT_NE(guide.find("```text\n" + screen + "\n```\n"), std::string::npos)
      << "docs/using.md should show the main menu as it is now:\n```text\n"
      << screen << "\n```\n";
}

}  // namespace
}  // namespace menu_test
