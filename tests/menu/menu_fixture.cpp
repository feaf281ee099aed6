#include "tests/menu/menu_fixture.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "internal/config/config.hpp"
#include "internal/util/read_file.hpp"
#include "tests/support/process.hpp"

namespace menu_test {

namespace {

using testing_support::ReadFile;

std::string fromEnvironment(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

// The tool given from outside, or none: then this build's drusk-control-rooted.
std::string rootedTool() {
  return fromEnvironment("DRUSK_ROOTED_TOOL", "");
}

std::string shellWord(const std::string& word) {
  std::string text = "'";
  for (const char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

testing_support::Outcome runOnBoard(const std::string& root, const std::vector<std::string>& args) {
  if (rootedTool().empty()) return testing_support::RunTool(root, args);
  std::vector<std::string> all{root};
  all.insert(all.end(), args.begin(), args.end());
  return testing_support::RunProcess(rootedTool(), all);
}

// Lines of `text` that begin with `prefix`.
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

}  // namespace

MenuTest::MenuTest() : board_(work_ / "board") {
  testing_support::CopyExampleBoard(board_);
  const std::string tool = path("tool");
  if (rootedTool().empty()) {
    testing_support::WriteToolScript(tool, board_);
  } else {
    testing_support::WriteFile(
        tool, "#!/bin/sh\nexec " + shellWord(rootedTool()) + " " + shellWord(board_) + " \"$@\"\n",
        0755);
  }
  testing_support::WriteFile(path("bin/drusk-control"),
                             "#!/bin/sh\nprintf '%s\\n' \"$*\" >>" + shellWord(path("calls")) +
                                 "\nexec " + shellWord(tool) + " \"$@\"\n",
                             0755);
  testing_support::WriteFile(path("bin/reboot"),
                             "#!/bin/sh\necho reboot \"$@\" >>" + shellWord(path("reboot")) + "\n",
                             0755);
}

std::string MenuTest::MenuProgram() {
  return fromEnvironment("DRUSK_CONFIG", DRUSK_CONFIG_SCRIPT);
}

void MenuTest::SetUp() {
  if (geteuid() != 0) GTEST_SKIP() << "drusk-config runs only as root";
}

void MenuTest::Start(const Launch& launch) {
  for (const char* left : {"status", "stderr", "calls", "reboot"}) std::remove(path(left).c_str());
  const std::string before = launch.before.empty() ? "" : launch.before + " ";
  const std::string redirect = launch.redirect.empty() ? "" : " " + launch.redirect;
  const std::string run = path("run.sh");
  testing_support::WriteFile(
      run,
      "#!/bin/sh\nPATH=" + shellWord(path("bin")) + ":$PATH\nexport PATH\n" + before +
          shellWord(launch.program.empty() ? MenuProgram() : launch.program) + " 2>" +
          shellWord(path("stderr")) + redirect + "\necho $? >" + shellWord(path("status")) + "\n",
      0755);
  std::string command = "sh " + shellWord(run);
  if (launch.readOnlyBoot) {
    // In a mount namespace of its own, so the read-only view ends with the menu.
    command =
        "unshare --mount --propagation private sh -c 'mount --bind \"$0\" \"$0\" && "
        "mount -o remount,ro,bind \"$0\" \"$0\" && exec sh \"$1\"' " +
        shellWord(board_ + "/boot") + " " + shellWord(run);
  }
  terminal_ = std::make_unique<Terminal>(command, launch.columns, launch.rows);
}

testing::AssertionResult MenuTest::StartMenu() {
  Start();
  return terminal().Shows(kMainMenu);
}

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

int MenuTest::ExitStatus() {
  // The shell creates the file before it writes the status.
  const auto status = [&] {
    return util::ReadFile(path("status"), testing_support::kMaxTestFileBytes).value_or("");
  };
  if (!Eventually([&] { return !status().empty(); })) return -1;
  return std::stoi(status());
}

std::string MenuTest::Stderr() const {
  return ReadFile(path("stderr"));
}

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

testing_support::Outcome MenuTest::RunOnBoard(const std::vector<std::string>& args) const {
  return runOnBoard(board_, args);
}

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
