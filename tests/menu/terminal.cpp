#include "tests/menu/terminal.hpp"

#include <chrono>
#include <thread>
#include <vector>

#include "tests/support/process.hpp"

namespace menu_test {

namespace {

// A generous bound: a screen that has not shown up by then never will. Under an emulator every
// program runs several times slower.
constexpr std::chrono::seconds kPatience{DRUSK_MENU_PATIENCE_SECONDS};
constexpr std::chrono::milliseconds kPollInterval{20};

// The rows of `screen`, without their line breaks.
std::vector<std::string> rowsOf(const std::string& screen) {
  std::vector<std::string> rows;
  std::size_t start = 0;
  while (start < screen.size()) {
    std::size_t end = screen.find('\n', start);
    if (end == std::string::npos) end = screen.size();
    rows.push_back(screen.substr(start, end - start));
    start = end + 1;
  }
  return rows;
}

std::string withoutTrailingBlanks(const std::string& screen) {
  std::string trimmed;
  for (std::string row : rowsOf(screen)) {
    row.erase(row.find_last_not_of(' ') + 1);
    trimmed += row + "\n";
  }
  return trimmed;
}

const std::string kBorder = "│";

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The text inside the boxes on `screen`: each row's text between its two borders, trimmed, the
// rows that hold some joined by one blank.
std::string boxText(const std::string& screen) {
  std::string text;
  for (const std::string& row : rowsOf(screen)) {
    const std::size_t left = row.find(kBorder);
    const std::size_t right = row.rfind(kBorder);
    if (left == std::string::npos || left == right) continue;
    const std::string inside =
        trimmed(row.substr(left + kBorder.size(), right - left - kBorder.size()));
    if (inside.empty()) continue;
    if (!text.empty()) text += ' ';
    text += inside;
  }
  return text;
}

}  // namespace

bool Eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
  return true;
}

Terminal::Terminal(const std::string& command, int columns, int rows) : socket_(dir_ / "socket") {
  // No status line, so the command has every row; a pane whose command ended stays readable.
  const std::string config = dir_ / "tmux.conf";
  testing_support::WriteFile(config, "set-option -g status off\nset-option -g remain-on-exit on\n");
  tmux({"-f", config, "new-session", "-d", "-x", std::to_string(columns), "-y",
        std::to_string(rows), command});
}

Terminal::~Terminal() {
  tmux({"kill-server"});
}

void Terminal::Press(const std::vector<std::string>& keys) {
  std::vector<std::string> args{"send-keys"};
  args.insert(args.end(), keys.begin(), keys.end());
  tmux(args);
}

void Terminal::Type(const std::string& text) {
  tmux({"send-keys", "-l", "--", text});
}

std::string Terminal::Screen() {
  return withoutTrailingBlanks(tmux({"capture-pane", "-p"}));
}

testing::AssertionResult Terminal::Shows(const std::string& text) {
  return showsIn([](const std::string& screen) { return screen; }, text);
}

bool Terminal::Echoes() {
  std::string tty = tmux({"display-message", "-p", "#{pane_tty}"});
  tty.erase(tty.find_last_not_of('\n') + 1);
  const std::string modes = " " + testing_support::RunProcess("/bin/stty", {"-F", tty, "-a"}).out;
  return modes.find(" echo ") != std::string::npos;
}

testing::AssertionResult Terminal::ShowsInBox(const std::string& text) {
  return showsIn(boxText, text);
}

testing::AssertionResult Terminal::showsIn(
    const std::function<std::string(const std::string&)>& seen, const std::string& text) {
  std::string screen;
  if (Eventually([&] { return seen(screen = Screen()).find(text) != std::string::npos; })) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "the terminal never showed \"" << text << "\"; it shows:\n"
                                     << screen;
}

// tmux reads its input and writes the screen as UTF-8 only under a UTF-8 locale.
std::string Terminal::tmux(const std::vector<std::string>& args) {
  std::vector<std::string> command{"LC_ALL=C.UTF-8", "tmux", "-u", "-S", socket_};
  command.insert(command.end(), args.begin(), args.end());
  return testing_support::RunProcess("/usr/bin/env", command).out;
}

}  // namespace menu_test
