// Set commands killed at random moments, over and over: after every kill each file of the board
// still loads and holds either its old or its new content, and the temporary files that killed
// runs leave are cleaned up by the runs after them.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "internal/files/read_file.hpp"
#include "internal/storage/drusk.hpp"
#include "internal/storage/drusk_control.hpp"
#include "internal/storage/drusk_env.hpp"
#include "internal/storage/temporary_marker.hpp"
#include "tests/support/files.hpp"
#include "tests/support/process.hpp"

namespace {

using testing_support::ListDirectory;
using testing_support::RunTool;
using testing_support::StartTool;
using testing_support::TempDir;
using Clock = std::chrono::steady_clock;
using Contents = std::map<std::string, std::string>;  // relative path -> content

constexpr unsigned kSeed = 20240611;
constexpr int kRounds = 250;
// Kills fall anywhere in a run and a little after it, so that some runs complete.
constexpr double kLatestKill = 1.25;
constexpr std::size_t kRandomPartLength = 6;

const std::string kEnvFile = "boot/druskEnv.txt";
const std::string kControlFile = "etc/drusk-control/drusk-control.yml";
const std::vector<std::string> kStateFiles = {
    "etc/drusk-control/drusk-board-version", "etc/drusk-control/drusk-throttling-profile",
    "etc/drusk-control/drusk-pinout",        "etc/drusk-control/drusk-freq",
    "etc/drusk-control/drusk-jumper-status", "etc/drusk-control/drusk-boot-message",
};
const std::vector<std::string> kDirectories = {"boot", "etc/drusk-control"};

std::vector<std::string> boardFiles() {
  std::vector<std::string> files = kStateFiles;
  files.push_back(kEnvFile);
  files.push_back(kControlFile);
  return files;
}

template <typename T>
const T& pick(std::mt19937& random, const std::vector<T>& choices) {
  return choices[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(random)];
}

// One of the set commands with arguments that usually change something.
std::vector<std::string> randomSetCommand(std::mt19937& random) {
  const std::vector<std::string> numbers = {"1", "2", "3"};
  const std::vector<std::string> flags = {"true", "false"};
  switch (std::uniform_int_distribution<int>(0, 5)(random)) {
    case 0:
      return {"set-console", pick(random, std::vector<std::string>{"serial", "ttyS0", "tty1"})};
    case 1:
      return {"set-pinout", pick(random, std::vector<std::string>{"1", "2", "3", "custom"})};
    case 2:
      return {"set-custom-port", pick(random, numbers),
              pick(random, std::vector<std::string>{"uart3", "spi1", "i2c2 pwm1", ""})};
    case 3:
      return {"set-i2c-fast-mode", pick(random, numbers), pick(random, flags)};
    case 4:
      return {"set-kernel-log-level",
              std::to_string(std::uniform_int_distribution<int>(0, 7)(random))};
    default:
      return {"set-boot-message", pick(random, flags)};
  }
}

std::string describe(const std::vector<std::string>& args) {
  std::string text;
  for (const auto& arg : args) text += (text.empty() ? "" : " ") + arg;
  return text;
}

Contents readBoard(const std::string& root) {
  Contents contents;
  for (const auto& file : boardFiles()) {
    contents[file] = testing_support::ReadFile(root + "/" + file);
  }
  return contents;
}

void writeBoard(const std::string& root, const Contents& contents) {
  for (const auto& [file, content] : contents) {
    testing_support::WriteFile(root + "/" + file, content);
  }
}

// Whether the file loads as the program loads it; the text says why not.
std::string loadFailure(const std::string& root, const std::string& file) {
  const std::string path = root + "/" + file;
  if (file == kEnvFile) {
    const auto env = storage::NewDruskEnvStorage(path);
    return env ? "" : env.error().text;
  }
  if (file == kControlFile) {
    const auto control = storage::NewDruskControlStorage(path);
    return control ? "" : control.error().text;
  }
  const auto state = files::ReadFile(path, storage::kMaxStateFileBytes);
  return state ? "" : state.error().text;
}

// Which of the files that a run changes still hold their old content and which their new one.
struct Mix {
  bool anyOld = false;
  bool anyNew = false;
};

// Fails unless every file of the board at `root` loads and holds, as `now` shows, either its
// content from `before` or from `after`.
Mix checkBoard(const std::string& root, const Contents& before, const Contents& after,
               const Contents& now) {
  Mix mix;
  for (const auto& file : boardFiles()) {
    EXPECT_EQ(loadFailure(root, file), "") << file;
    const std::string& content = now.at(file);
    EXPECT_TRUE(content == before.at(file) || content == after.at(file))
        << file << " holds neither its old nor its new content:\n"
        << content;
    if (before.at(file) == after.at(file)) continue;
    mix.anyOld = mix.anyOld || content == before.at(file);
    mix.anyNew = mix.anyNew || content == after.at(file);
  }
  return mix;
}

// The board file whose temporary file `name` (in `directory`) would be, or "" when none.
std::string temporaryOwner(const std::string& directory, const std::string& name) {
  for (const auto& file : boardFiles()) {
    const auto slash = file.rfind('/');
    if (file.substr(0, slash) != directory) continue;
    const std::string prefix =
        "." + file.substr(slash + 1) + std::string(storage::kTemporaryMarker);
    if (name.starts_with(prefix) && name.size() == prefix.size() + kRandomPartLength) return file;
  }
  return "";
}

// Whether the example board holds `relative`: one of the board's files, or another that no run
// touches (such as the boot script).
bool exampleHolds(const std::string& relative) {
  return testing_support::Exists(std::string(DRUSK_SOURCE_DIR) + "/examples/board/" + relative);
}

// The temporary files left beside the board's files, each with the file it was meant to replace;
// fails on any other stray file.
std::map<std::string, std::string> leftovers(const std::string& root) {
  std::map<std::string, std::string> owners;  // temporary file -> board file
  for (const auto& directory : kDirectories) {
    for (const auto& entry : std::filesystem::directory_iterator(root + "/" + directory)) {
      const std::string name = entry.path().filename().string();
      if (exampleHolds(directory + "/" + name)) continue;
      const std::string owner = temporaryOwner(directory, name);
      if (owner.empty()) ADD_FAILURE() << "stray file " << directory << "/" << name;
      owners[directory + "/" + name] = owner;
    }
  }
  return owners;
}

// One run to its end of each set command; together they replace every file the commands write.
const std::vector<std::vector<std::string>> kEverySetCommand = {
    {"set-console", "ttyS0"},          {"set-pinout", "2"},
    {"set-custom-port", "1", "uart3"}, {"set-i2c-fast-mode", "1", "true"},
    {"set-kernel-log-level", "7"},     {"set-boot-message", "true"},
};

class CrashTortureTest : public testing::Test {
 protected:
  CrashTortureTest() {
    testing_support::CopyExampleBoard(board_.Path());
    testing_support::CopyExampleBoard(reference_.Path());
  }

  // How long each set command takes on the board when it runs to its end, so that kills can be
  // spread over the whole of a run.
  std::map<std::string, Clock::duration> measureRuns() {
    std::map<std::string, Clock::duration> took;
    for (const auto& args : kEverySetCommand) {
      const auto start = Clock::now();
      const auto outcome = RunTool(board_.Path(), args);
      took[args.front()] = Clock::now() - start;
      EXPECT_EQ(outcome.status, 0) << describe(args) << ": " << outcome.err;
    }
    return took;
  }

  // The content that `args` gives a board holding `before` when it runs to its end.
  Contents completedRun(const Contents& before, const std::vector<std::string>& args) {
    writeBoard(reference_.Path(), before);
    const auto outcome = RunTool(reference_.Path(), args);
    EXPECT_EQ(outcome.status, 0) << describe(args) << ": " << outcome.err;
    return readBoard(reference_.Path());
  }

  // Starts `args` on the board and kills it `delay` after its start.
  void killedRun(const std::vector<std::string>& args, Clock::duration delay) {
    auto run = StartTool(board_.Path(), args);
    std::this_thread::sleep_for(delay);
    kill(run.Pid(), SIGKILL);
    run.Wait();
  }

  TempDir board_;
  TempDir reference_;  // where a command runs to its end to show its new content
};

TEST_F(CrashTortureTest, EveryFileHoldsItsOldOrNewContentAfterAKill) {
  const auto took = measureRuns();
  std::mt19937 random(kSeed);
  std::uniform_real_distribution<double> killPoint(0.0, kLatestKill);
  int changed = 0;
  int mixed = 0;
  int leftTemporary = 0;
  std::map<std::string, std::string> leftBefore;
  for (int round = 0; round < kRounds && !HasFailure(); ++round) {
    const auto args = randomSetCommand(random);
    SCOPED_TRACE("round " + std::to_string(round) + ": " + describe(args));
    const Contents before = readBoard(board_.Path());
    killedRun(args, std::chrono::duration_cast<Clock::duration>(took.at(args.front()) *
                                                                killPoint(random)));
    const Contents now = readBoard(board_.Path());
    // A board that the killed run left untouched needs no comparison with the new content.
    const Contents after = now == before ? before : completedRun(before, args);

    const Mix mix = checkBoard(board_.Path(), before, after, now);
    if (mix.anyNew) ++changed;
    if (mix.anyOld && mix.anyNew) ++mixed;
    const auto left = leftovers(board_.Path());
    std::map<std::string, int> perFile;
    for (const auto& [temporary, file] : left) {
      EXPECT_EQ(++perFile[file], 1) << "temporary files of " << file << " pile up";
      if (!leftBefore.contains(temporary)) ++leftTemporary;
    }
    leftBefore = left;
  }
  std::printf("%d rounds: %d changed the board, %d of them half; %d left a temporary file\n",
              kRounds, changed, mixed, leftTemporary);

  const std::string bootListing = ListDirectory(reference_ / "boot");
  const std::string etcListing = ListDirectory(reference_ / "etc/drusk-control");
  for (const auto& args : kEverySetCommand) {
    const auto outcome = RunTool(board_.Path(), args);
    EXPECT_EQ(outcome.status, 0) << describe(args) << ": " << outcome.err;
  }
  EXPECT_EQ(ListDirectory(board_ / "boot"), bootListing);
  EXPECT_EQ(ListDirectory(board_ / "etc/drusk-control"), etcListing);
}

}  // namespace
