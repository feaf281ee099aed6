// A set that would write the bytes a file holds already leaves that file alone: no temporary
// file, no rename, no sync. A provisioning script can repeat its sets without wearing the flash,
// and they succeed on a read-only /boot.
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fatal.hpp"
#include "tests/support/files.hpp"
#include "tests/support/process.hpp"

namespace {

using testing_support::FatalMessage;
using testing_support::ReadFile;
using testing_support::RunTool;
using testing_support::TempDir;

const std::vector<std::string> kDirectories = {"boot", "etc/drusk-control"};

using testing_support::Identity;

// Every file in the board's directories, temporary files included, by path.
std::map<std::string, Identity> identities(const std::string& root) {
  std::map<std::string, Identity> files;
  for (const auto& directory : kDirectories) {
    const std::string listing = testing_support::ListDirectory(root + "/" + directory);
    for (std::size_t start = 0, end; (end = listing.find('\n', start)) != std::string::npos;
         start = end + 1) {
      const std::string path = directory + "/" + listing.substr(start, end - start);
      files[path] = testing_support::IdentityOf(testing_support::LinkStatusOf(root + "/" + path));
    }
  }
  return files;
}

std::string describe(const std::vector<std::string>& args) {
  std::string text;
  for (const auto& arg : args) text += (text.empty() ? "" : " ") + arg;
  return text;
}

void expectSuccess(const std::string& root, const std::vector<std::string>& args) {
  const auto outcome = RunTool(root, args);
  EXPECT_EQ(outcome.status, 0) << describe(args);
  EXPECT_EQ(outcome.err, "") << describe(args);
}

TEST(UnchangedSetTest, RepeatingASetWritesNoFile) {
  const std::vector<std::vector<std::string>> sets = {
      {"set-console", "ttyS0"},           {"set-pinout", "2"},
      {"set-pinout", "custom"},           {"set-custom-port", "1", "spi2"},
      {"set-i2c-fast-mode", "2", "true"}, {"set-kernel-log-level", "7"},
      {"set-boot-message", "true"},
  };
  for (const auto& args : sets) {
    TempDir root;
    testing_support::CopyExampleBoard(root.Path());
    expectSuccess(root.Path(), args);
    const auto before = identities(root.Path());
    expectSuccess(root.Path(), args);
    EXPECT_EQ(identities(root.Path()), before) << describe(args);
  }
}

// Only bytes are compared: a control file that carries a comment is rewritten by the first set
// that stores a value it holds already, in the one form the program writes. The example board's
// is in that form already, so there the first such set writes nothing.
TEST(UnchangedSetTest, AHandWrittenControlFileIsStillRewrittenOnce) {
  TempDir root;
  testing_support::CopyExampleBoard(root.Path());
  const std::string control = root / "etc/drusk-control/drusk-control.yml";
  const std::string shipped = ReadFile(control);
  const std::vector<std::string> args = {"set-custom-port", "1", "uart3"};
  expectSuccess(root.Path(), args);
  EXPECT_EQ(ReadFile(control), shipped);
  testing_support::WriteFile(control, "# Pin-outs and custom ports.\n" + shipped);
  expectSuccess(root.Path(), args);
  const std::string canonical = ReadFile(control);
  EXPECT_EQ(canonical, shipped);
  const auto before = identities(root.Path());
  expectSuccess(root.Path(), args);
  EXPECT_EQ(identities(root.Path()), before);
  EXPECT_EQ(ReadFile(control), canonical);
}

TEST(UnchangedSetTest, SetsOfTheValuesThereSucceedOnAReadOnlyBoot) {
  TempDir root;
  testing_support::CopyExampleBoard(root.Path());
  const std::vector<std::vector<std::string>> unchanged = {
      {"set-console", "serial"}, {"set-kernel-log-level", "4"}, {"set-pinout", "1"}};
  // The boot environment as the program writes it, while it still can.
  for (const auto& args : unchanged) expectSuccess(root.Path(), args);
  const std::string boot = root / "boot";
  if (mount(boot.c_str(), boot.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "cannot bind-mount here (errno " << errno << ")";
  }
  const bool readOnly =
      mount(nullptr, boot.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  std::vector<testing_support::Outcome> outcomes;
  if (readOnly) {
    for (const auto& args : unchanged) outcomes.push_back(RunTool(root.Path(), args));
    outcomes.push_back(RunTool(root.Path(), {"set-console", "ttyS0"}));
  }
  ASSERT_EQ(umount2(boot.c_str(), 0), 0);
  ASSERT_TRUE(readOnly) << "cannot make a mount read-only here";
  for (std::size_t i = 0; i < unchanged.size(); ++i) {
    EXPECT_EQ(outcomes[i].status, 0) << describe(unchanged[i]);
    EXPECT_EQ(outcomes[i].err, "") << describe(unchanged[i]);
  }
  EXPECT_EQ(FatalMessage(outcomes.back().err),
            "При выполнении команды set-console произошла ошибка: open " + root.Path() +
                "/boot/druskEnv.txt: read-only file system");
  EXPECT_EQ(outcomes.back().status, 1);
}

}  // namespace
