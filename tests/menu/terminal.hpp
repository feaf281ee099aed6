#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/files.hpp"

namespace menu_test {

// Whether `condition` holds within the time given for a screen or a process to catch up; it is
// asked again and again until then.
bool Eventually(const std::function<bool()>& condition);

// A terminal of a fixed size under a tmux server of its own, running one shell command; the
// server and what runs in it end with the object.
class Terminal {
 public:
  // Starts `command` (a shell command line) in a terminal `columns` wide and `rows` high.
  Terminal(const std::string& command, int columns, int rows);
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  ~Terminal();

  // Presses keys, named as tmux names them: "Down", "Enter", "Escape", "Space", "Tab", "C-u".
  void Press(const std::vector<std::string>& keys);
  // Types `text` as it is.
  void Type(const std::string& text);
  // What the terminal shows now, one line per row, trailing blanks removed.
  std::string Screen();
  // Succeeds once the screen shows `text`; fails with the last screen when it never does.
  testing::AssertionResult Shows(const std::string& text);
  // Whether the terminal echoes what is typed, as its line discipline is set now.
  bool Echoes();
  // As Shows, for a text that a box may break across its rows: looks in the text inside the
  // boxes, each row that holds some joined to the next by a blank, as whiptail breaks at blanks.
  testing::AssertionResult ShowsInBox(const std::string& text);

 private:
  std::string tmux(const std::vector<std::string>& args);
  testing::AssertionResult showsIn(const std::function<std::string(const std::string&)>& seen,
                                   const std::string& text);

  testing_support::TempDir dir_;
  std::string socket_;
};

}  // namespace menu_test
