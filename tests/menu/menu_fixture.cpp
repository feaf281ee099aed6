/*
 * Sets up a fixture for the menu tests. Each test gets a copy of the example board and, first on
 * PATH, wrapper scripts that log every drusk-control call and every reboot request. The menu runs
 * inside a terminal through a generated shell script. That script records the menu's process id,
 * its stderr and its exit status in files whose names end in the launch's name. Helpers drive the
 * menu by keys, read those files back, and compare the board's files with a twin board on which
 * the same commands ran directly.
 */
#include "tests/menu/menu_fixture.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "internal/config/config.hpp"
#include "internal/files/read_file.hpp"
#include "tests/support/process.hpp"

namespace menu_test {

namespace {

using testing_support::ReadFile;

// An unset variable and an empty one both give `fallback`.
std::string fromEnvironment(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

// The tool given from outside, or none: then this build's drusk-control-rooted.
std::string rootedTool() {
  return fromEnvironment("DRUSK_ROOTED_TOOL", "");
}

// Wraps the word in single quotes and writes each quote inside it as '\'' . For example, it's
// becomes 'it'\''s', so the shell passes it on as one word.
std::string shellWord(const std::string& word) {
  std::string text = "'";
  for (const char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

// The external tool takes the board root as its first argument, ahead of the command's own
// arguments.
testing_support::Outcome runOnBoard(const std::string& root, const std::vector<std::string>& args) {
  if (rootedTool().empty()) return testing_support::RunTool(root, args);
  std::vector<std::string> all{root};
  all.insert(all.end(), args.begin(), args.end());
  return testing_support::RunProcess(rootedTool(), all);
}

// Keeps each matching line together with its newline. A last line without a newline is taken up to
// the end of the text, because substr clamps the length.
std::string linesStartingWith(const std::string& text, const std::string& prefix) {
  std::string lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start + 1);
    if (line.starts_with(prefix)) lines += line;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// A missing file reads as the empty string.
std::string fileOrNothing(const std::string& path) {
  return testing_support::Exists(path) ? ReadFile(path) : "";
}

}  // namespace

// Returns the whole screen row that holds the first match, without its newline, or "" when there
// is no match. A match on the first row works because rfind returns npos there, and npos + 1 wraps
// to 0.
std::string LineWith(const std::string& screen, const std::string& text) {
  const std::size_t at = screen.find(text);
  if (at == std::string::npos) return "";
  const std::size_t start = screen.rfind('\n', at) + 1;
  return screen.substr(start, screen.find('\n', at) - start);
}

// The calls and reboot logs that these wrappers append to are what SetCommands, RanTheTool and
// RebootCalled read later.
MenuTest::MenuTest() : board_(work_ / "board") {
  testing_support::CopyExampleBoard(board_);
  const std::string tool = path("tool");
  if (rootedTool().empty()) {
    testing_support::WriteToolScript(tool, board_);
  } else {
    // The wrapper passes the board as the first argument, which matches runOnBoard.
    testing_support::WriteFile(
        tool, "#!/bin/sh\nexec " + shellWord(rootedTool()) + " " + shellWord(board_) + " \"$@\"\n",
        0755);
  }
  // Logs the arguments of each call as one line, then runs the real tool, so the menu still
  // changes the board.
  testing_support::WriteFile(path("bin/drusk-control"),
                             "#!/bin/sh\nprintf '%s\\n' \"$*\" >>" + shellWord(path("calls")) +
                                 "\nexec " + shellWord(tool) + " \"$@\"\n",
                             0755);
  // Records the request instead of rebooting.
  testing_support::WriteFile(path("bin/reboot"),
                             "#!/bin/sh\necho reboot \"$@\" >>" + shellWord(path("reboot")) + "\n",
                             0755);
}

std::string MenuTest::MenuProgram() {
  return fromEnvironment("DRUSK_CONFIG", DRUSK_CONFIG_SCRIPT);
}

// Skipping here marks the whole test as skipped when not running as root.
void MenuTest::SetUp() {
  if (geteuid() != 0) GTEST_SKIP() << "drusk-config runs only as root";
}

std::string MenuTest::launchScript(const Launch& launch) const {
  const std::string status = shellWord(path("status" + launch.name));
  std::string script = "PATH=" + shellWord(path("bin")) +
                       ":$PATH\nDRUSK_ROOT=" + shellWord(board_) + "\nexport PATH DRUSK_ROOT\n";
  // Read-only in a mount namespace of the menu's own, so the view ends with the menu.
  for (const std::string& directory : launch.readOnly) {
    // If the bind or the remount fails, the script writes 125 as the status and ends. The menu
    // then never starts.
    const std::string word = shellWord(board_ + "/" + directory);
    script += "mount --bind " + word + " " + word + " && mount -o remount,ro,bind " + word + " " +
              word + " || { echo 125 >" + status + "; exit; }\n";
  }
  // `before` goes in front of the command, for example DRUSK_LOCK_WAIT_SECONDS=1, so it sets the
  // environment for the menu alone.
  const std::string before = launch.before.empty() ? "" : launch.before + " ";
  const std::string redirect = launch.redirect.empty() ? "" : " " + launch.redirect;
  // The menu's process notes its id first, for a test to send it signals.
  const std::string noteId =
      "/bin/sh -c '{ echo $$ >\"$1\"; } 2>/dev/null; shift; exec \"$0\" \"$@\"' ";
  // The inner sh writes its own $$ to the pid file and then execs the menu. The exec keeps the
  // same process id, so MenuId and kill reach the menu itself.
  return script + before + noteId +
         shellWord(launch.program.empty() ? MenuProgram() : launch.program) + " " +
         shellWord(path("pid" + launch.name)) + " 2>" + shellWord(path("stderr" + launch.name)) +
         redirect + "\necho $? >" + status + "\n" +
         // The terminal stays, as a person's does, with what the menu printed last in view.
         "exec sleep infinity\n";
}

std::unique_ptr<Terminal> MenuTest::Launched(const Launch& launch) {
  // Removes files left by an earlier launch with the same name, so the waits in ExitStatus and
  // MenuId cannot see stale values.
  std::vector<std::string> left{path("status" + launch.name), path("stderr" + launch.name),
                                path("pid" + launch.name)};
  // A second menu joins the first: what the first did stays recorded.
  if (launch.name.empty()) left.insert(left.end(), {path("calls"), path("reboot")});
  for (const std::string& file : left) std::remove(file.c_str());
  const std::string run = path("run" + launch.name + ".sh");
  testing_support::WriteFile(run, launchScript(launch), 0755);
  // bash waits for the menu when Ctrl-C reaches both, and records the status the menu ends with.
  std::string command = "bash " + shellWord(run);
  // The private mount namespace keeps the read-only remounts away from the rest of the system.
  if (!launch.readOnly.empty()) command = "unshare --mount --propagation private " + command;
  return std::make_unique<Terminal>(command, launch.columns, launch.rows);
}

testing::AssertionResult MenuTest::StartMenu() {
  Start();
  return terminal().Shows(kMainMenu);
}

// `item` is used as a count of Down presses from the top row, so the items are expected in menu
// order.
testing::AssertionResult MenuTest::Open(MainMenuItem item, const std::string& prompt) {
  std::vector<std::string> keys{"Home"};
  keys.insert(keys.end(), item, "Down");
  keys.push_back("Enter");
  terminal().Press(keys);
  return prompt.empty() ? testing::AssertionSuccess() : terminal().Shows(prompt);
}

testing::AssertionResult MenuTest::BackToMainMenu(const std::vector<std::string>& keys) {
  terminal().Press(keys);
  return terminal().Shows(kMainMenu);
}

// For each step: press the keys, type the text, press the follow-up keys, then check what is
// shown. Any part left empty is skipped. The first step whose screen fails to show ends the run
// with that failure.
testing::AssertionResult MenuTest::Run(const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    terminal().Press(step.keys);
    if (!step.typed.empty()) terminal().Type(step.typed);
    if (!step.thenKeys.empty()) terminal().Press(step.thenKeys);
    if (step.shows.empty()) continue;
    if (auto shown = terminal().Shows(step.shows); !shown) return shown;
  }
  return testing::AssertionSuccess();
}

// Returns -1 if no status appears before Eventually gives up.
int MenuTest::ExitStatus(const std::string& name) {
  // The shell creates the file before it writes the status.
  const auto status = [&] {
    // An empty result means either no file yet or a file that is not yet written. stoi skips the
    // newline at the end.
    return files::ReadFile(path("status" + name), testing_support::kMaxTestFileBytes).value_or("");
  };
  if (!Eventually([&] { return !status().empty(); })) return -1;
  return std::stoi(status());
}

pid_t MenuTest::MenuId(const std::string& name) {
  const auto id = [&] {
    return files::ReadFile(path("pid" + name), testing_support::kMaxTestFileBytes).value_or("");
  };
  // The shell creates the file before it writes the id.
  if (!Eventually([&] { return id().ends_with("\n"); })) return -1;
  return static_cast<pid_t>(std::stol(id()));
}

std::string MenuTest::Stderr(const std::string& name) const {
  return ReadFile(path("stderr" + name));
}

// Only the set- lines of the log count, for example "set-pinout -- 2\n". Without a log the result
// is "".
std::string MenuTest::SetCommands() const {
  if (!RanTheTool()) return "";
  return linesStartingWith(ReadFile(path("calls")), "set-");
}

bool MenuTest::RanTheTool() const {
  return testing_support::Exists(path("calls"));
}

bool MenuTest::RebootCalled() const {
  return testing_support::Exists(path("reboot"));
}

std::string MenuTest::RebootRequired() const {
  return fileOrNothing(board_ + "/run/reboot-required");
}

std::string MenuTest::RebootRequiredPackages() const {
  return fileOrNothing(board_ + "/run/reboot-required.pkgs");
}

// The test keeps the lock for as long as it holds the returned object. Resetting or destroying
// that object releases the lock.
files::RunLock MenuTest::HoldLock() {
  auto lock = files::TakeRunLock(board_ + "/run/drusk-control/lock",
                                 {std::chrono::milliseconds(1000), std::chrono::seconds(1)}, "");
  EXPECT_TRUE(lock.has_value() && lock->Held());
  return std::move(*lock);
}

// True exactly when an external tool is given.
bool MenuTest::WaitsTheFullMinute() {
  return !rootedTool().empty();
}

testing_support::Outcome MenuTest::RunOnBoard(const std::vector<std::string>& args) const {
  return runOnBoard(board_, args);
}

// Reads the board's files and keys each one by its path with the root cut off, for example
// /boot/druskEnv.txt. This lets a board and its twin be compared entry by entry.
BoardFiles MenuTest::FilesOf(const std::string& root) {
  const config::Config cfg = config::DefaultConfig(root);
  BoardFiles files;
  for (const std::string* file :
       {&cfg.BoardVersionPath, &cfg.ThrottlingProfilePath, &cfg.PinoutPath,
        &cfg.MaximumFrequencyPath, &cfg.JumperStatusPath, &cfg.DruskEnvPath, &cfg.DruskControlPath,
        &cfg.DruskBootMessagePath}) {
    files[file->substr(root.size())] = ReadFile(*file);
  }
  return files;
}

// Builds a fresh copy of the example board in a temporary directory and runs the commands on it in
// order. A command that fails is reported, but the next one still runs.
BoardFiles MenuTest::TwinAfter(const std::vector<std::vector<std::string>>& commands) {
  testing_support::TempDir twin;
  testing_support::CopyExampleBoard(twin.Path());
  for (const auto& command : commands) {
    const auto outcome = runOnBoard(twin.Path(), command);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
  }
  return FilesOf(twin.Path());
}

}  // namespace menu_test
