// Runs of the program at the same time: each waits for the one before it, so no change is lost.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "internal/storage/drusk_control.hpp"
#include "internal/storage/drusk_env.hpp"
#include "internal/util/directory_lock.hpp"
#include "tests/support/fatal.hpp"
#include "tests/support/files.hpp"
#include "tests/support/process.hpp"

namespace {

using testing_support::FatalMessage;
using testing_support::ListDirectory;
using testing_support::RunTool;
using testing_support::StartTool;

constexpr int kCustomPorts = 27;
constexpr int kI2CBuses = 3;
const bool kInitialFastMode[kI2CBuses] = {true, false, true};

std::string portInterface(int port) {
  return "uart" + std::to_string(port);
}

// The example board with a control file long enough for one run per custom port.
class RunLockTest : public testing::Test {
 protected:
  RunLockTest() {
    testing_support::CopyExampleBoard(root_.Path());
    std::string control = "pinout:\n    - uart3 spi1\ncustom_pinout:\n";
    for (int port = 1; port <= kCustomPorts; ++port) control += "    - old\n";
    control += "i2c_fast_mode:\n";
    for (const bool fastMode : kInitialFastMode)
      control += fastMode ? "    - true\n" : "    - false\n";
    testing_support::WriteFile(controlPath(), control);
  }

  std::string path(const std::string& relative) const { return root_ / relative; }
  std::string controlDirectory() const { return path("etc/drusk-control"); }
  std::string controlPath() const { return path("etc/drusk-control/drusk-control.yml"); }

  testing_support::TempDir root_;
};

TEST_F(RunLockTest, ConcurrentRunsKeepEveryChange) {
  const std::string etcListing = ListDirectory(controlDirectory());
  const std::string bootListing = ListDirectory(path("boot"));
  std::vector<testing_support::StartedProcess> runs;
  for (int port = 1; port <= kCustomPorts; ++port) {
    runs.push_back(
        StartTool(root_.Path(), {"set-custom-port", std::to_string(port), portInterface(port)}));
  }
  for (int bus = 1; bus <= kI2CBuses; ++bus) {
    const char* flipped = kInitialFastMode[bus - 1] ? "false" : "true";
    runs.push_back(StartTool(root_.Path(), {"set-i2c-fast-mode", std::to_string(bus), flipped}));
  }
  for (std::size_t index = 0; index < runs.size(); ++index) {
    const auto outcome = runs[index].Wait();
    EXPECT_EQ(outcome.status, 0) << "run " << index;
    EXPECT_EQ(outcome.err, "") << "run " << index;
  }

  auto control = storage::NewDruskControlStorage(controlPath());
  ASSERT_TRUE(control.has_value()) << control.error().text;
  for (int port = 1; port <= kCustomPorts; ++port) {
    EXPECT_EQ(control->GetCustomPort(port).value_or("?"), portInterface(port)) << "port " << port;
  }
  auto env = storage::NewDruskEnvStorage(path("boot/druskEnv.txt"));
  ASSERT_TRUE(env.has_value()) << env.error().text;
  const auto overlays = env->GetOverlays();
  ASSERT_TRUE(overlays.has_value()) << overlays.error().text;
  for (int bus = 1; bus <= kI2CBuses; ++bus) {
    const bool flipped = !kInitialFastMode[bus - 1];
    EXPECT_EQ(control->GetI2CFastMode(bus).value_or(!flipped), flipped) << "bus " << bus;
    const std::string token = flipped ? "i2c" + std::to_string(bus) + "-fast-mode" : "";
    EXPECT_EQ(overlays->I2CFastMode[bus - 1], token) << "bus " << bus;
  }
  // The lock needs no file of its own, and no temporary file is left.
  EXPECT_EQ(ListDirectory(controlDirectory()), etcListing);
  EXPECT_EQ(ListDirectory(path("boot")), bootListing);
}

TEST_F(RunLockTest, ARunWaitsWhileAnotherHoldsTheLock) {
  auto locked = util::LockDirectory(controlDirectory());
  ASSERT_TRUE(locked.has_value()) << locked.error().text;
  std::optional<util::DirectoryLock> lock(std::move(*locked));
  auto run = StartTool(root_.Path(), {"set-console", "ttyS2"});
  // However long this lasts, a run that honours the lock cannot end before it is released.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  int wstatus = 0;
  const pid_t ended = waitpid(run.Pid(), &wstatus, WNOHANG);
  lock.reset();
  ASSERT_EQ(ended, 0) << "the run did not wait for the lock";
  EXPECT_EQ(run.Wait().status, 0);
  EXPECT_EQ(RunTool(root_.Path(), {"get-console"}).out, "ttyS2\n");
}

TEST_F(RunLockTest, AMissingControlDirectoryFailsAsBefore) {
  std::filesystem::remove_all(controlDirectory());
  const auto outcome = RunTool(root_.Path(), {"get-console"});
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(FatalMessage(outcome.err), "Ошибка при создании хранилища druskControlStorage: open " +
                                           controlPath() + ": no such file or directory");
  EXPECT_EQ(outcome.status, 1);
}

}  // namespace
