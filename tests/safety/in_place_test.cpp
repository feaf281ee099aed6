// Board files that cannot be replaced and are written in place: a file mounted on its own (as a
// container runtime mounts single files), on a full file system, and a file mounted writable over
// a read-only /boot. Each test makes its mounts in a mount namespace of its own.
#include <sys/mount.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/board_test.hpp"
#include "tests/support/fatal.hpp"
#include "tests/support/files.hpp"
#include "tests/support/mount_namespace.hpp"
#include "tests/support/process.hpp"

namespace {

using testing_support::FatalMessage;
using testing_support::kHang;
using testing_support::ListDirectory;
using testing_support::ReadFile;
using testing_support::ScopedMount;
using testing_support::StartTool;
using testing_support::TempDir;
using testing_support::WriteFile;

constexpr unsigned long kBind = MS_BIND;

class InPlaceTest : public testing_support::BoardTest {
 protected:
  InPlaceTest() : bootListing_(ListDirectory(boot())) {}

  std::string boot() const { return path("boot"); }
  std::string env() const { return path("boot/druskEnv.txt"); }
  testing_support::Outcome run(const std::vector<std::string>& args) const {
    return StartTool(root_.Path(), args).WaitAtMost(kHang);
  }

  std::string bootListing_;  // no temporary file may stay beside the board's files
  TempDir elsewhere_;        // where a file mounted over the board's lives
};

// The boot environment file lives on a small file system with no room left and is mounted over
// the board's. The new content needs more room than the old: the set fails before any byte of
// the file changes, where a write that truncates first left it cut.
TEST_F(InPlaceTest, AFullFileSystemFailsTheSetBeforeAnyByteChanges) {
  const ScopedMount small("tmpfs", elsewhere_.Path(), "tmpfs", 0, "size=64k");
  if (!small.Refusal().empty()) GTEST_SKIP() << small.Refusal();
  // Nearly a page, so that the longer console value needs a second one.
  std::string before = ReadFile(env());
  before += "pad=" + std::string(4090 - before.size() - 5, 'x') + "\n";
  const std::string file = elsewhere_ / "druskEnv.txt";
  WriteFile(file, before);
  testing_support::FillFileSystem(elsewhere_ / "filler");
  const ScopedMount mounted(file, env(), "", kBind);
  ASSERT_EQ(mounted.Refusal(), "");

  const auto outcome = run({"set-console", "ttyS0-" + std::string(40, 'x')});
  EXPECT_EQ(FatalMessage(outcome.err),
            "При выполнении команды set-console произошла ошибка: "
            "fallocate " +
                env() + ": no space left on device");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(ReadFile(file), before);
  EXPECT_EQ(ListDirectory(boot()), bootListing_);
}

// /boot read-only, the file mounted on its own over it, writable or not: a set writes where a
// plain write can, and where it cannot, it names the read-only file system, not a temporary file.
TEST_F(InPlaceTest, AFileMountedWritableOverAReadOnlyBootIsWritten) {
  struct Row {
    std::string name;
    bool readOnlyBoot;
    bool fileMounted;
    bool readOnlyFile;
    bool written;
  };
  const std::vector<Row> rows = {
      {"read-only /boot, the file mounted writable", true, true, false, true},
      {"read-only /boot", true, false, false, false},
      {"the file mounted read-only", false, true, true, false},
      {"read-only /boot, the file mounted read-only", true, true, true, false},
  };
  const std::string file = elsewhere_ / "druskEnv.txt";
  const std::string before = ReadFile(env());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteFile(file, before);
    WriteFile(env(), before);
    ScopedMount bootMount(boot(), boot(), "", kBind);
    if (!bootMount.Refusal().empty()) GTEST_SKIP() << bootMount.Refusal();
    if (row.readOnlyBoot) {
      ASSERT_TRUE(bootMount.MakeReadOnly());
    }
    std::optional<ScopedMount> fileMount;
    if (row.fileMounted) {
      fileMount.emplace(file, env(), "", kBind);
      ASSERT_EQ(fileMount->Refusal(), "");
      if (row.readOnlyFile) {
        ASSERT_TRUE(fileMount->MakeReadOnly());
      }
    }
    const std::string written = row.fileMounted ? file : env();

    const auto outcome = run({"set-console", "ttyS0"});
    if (row.written) {
      EXPECT_EQ(outcome.status, 0) << outcome.err;
      EXPECT_EQ(outcome.err, "");
      EXPECT_NE(ReadFile(written).find("\nconsole=ttyS0\n"), std::string::npos);
    } else {
      EXPECT_EQ(FatalMessage(outcome.err),
                "При выполнении команды set-console произошла ошибка: open " + env() +
                    ": read-only file system");
      EXPECT_EQ(outcome.status, 1);
      EXPECT_EQ(ReadFile(written), before);
    }
    EXPECT_EQ(ListDirectory(boot()), bootListing_);
  }
}

}  // namespace
