// Board files that cannot be replaced and are written in place: a file mounted on its own (as a
// container runtime mounts single files), on a full file system, and a file mounted writable over
// a read-only /boot. Each test makes its mounts in a mount namespace of its own.
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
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
using testing_support::RunTool;
using testing_support::ScopedMount;
using testing_support::StartTool;
using testing_support::TempDir;
using testing_support::WriteFile;

constexpr unsigned long kBind = MS_BIND;
const std::string kConsole = "ttyS0-" + std::string(200, 'x');

// A btrfs file system of its own, in an image file mounted through a loop device in this
// process's own mount namespace; unmounted when it goes away.
class ScratchBtrfs {
 public:
  ScratchBtrfs() {
    refusal_ = testing_support::EnterPrivateMountNamespace();
    if (!refusal_.empty()) return;
    if (!testing_support::Exists(kMakeFileSystem)) {
      refusal_ = kMakeFileSystem + " is missing (btrfs-progs)";
      return;
    }
    const std::string image = files_ / "image";
    const std::string mountPoint = files_ / "mounted";
    std::filesystem::create_directory(mountPoint);
    WriteFile(image, "");
    if (truncate(image.c_str(), 128 << 20) != 0 ||
        testing_support::RunProcess(kMakeFileSystem, {"-q", image}).status != 0 ||
        testing_support::RunProcess("/usr/bin/mount", {"-o", "loop", image, mountPoint}).status !=
            0) {
      refusal_ = "no btrfs file system can be made and mounted here";
      return;
    }
    mountPoint_ = mountPoint;
  }
  ScratchBtrfs(const ScratchBtrfs&) = delete;
  ScratchBtrfs& operator=(const ScratchBtrfs&) = delete;
  ~ScratchBtrfs() {
    if (!mountPoint_.empty()) umount2(mountPoint_.c_str(), MNT_DETACH);
  }

  const std::string& Refusal() const { return refusal_; }
  std::string operator/(const std::string& relative) const { return mountPoint_ + "/" + relative; }
  // Makes what was freed there count as free.
  void Sync() const {
    const int fd = open(mountPoint_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    syncfs(fd);
    close(fd);
  }

 private:
  inline static const std::string kMakeFileSystem = "/sbin/mkfs.btrfs";
  TempDir files_;
  std::string mountPoint_;
  std::string refusal_;
};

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

// A file size limit (ulimit -f, which sudo passes on) between the old and the new size: the set
// fails before any byte changes, whether the file is replaced or written in place, where it used
// to die of SIGXFSZ half-way.
TEST_F(InPlaceTest, AFileSizeLimitFailsTheSetBeforeAnyByteChanges) {
  const std::string before = ReadFile(env());
  const std::vector<std::string> limited = {
      "/usr/bin/prlimit", "--fsize=" + std::to_string(before.size() + kConsole.size() / 2)};
  const std::string file = elsewhere_ / "druskEnv.txt";
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "written in place" : "replaced");
    WriteFile(file, before);
    std::optional<ScopedMount> mounted;
    if (inPlace) {
      mounted.emplace(file, env(), "", kBind);
      if (!mounted->Refusal().empty()) GTEST_SKIP() << mounted->Refusal();
    }
    const auto outcome =
        testing_support::RunToolThrough(limited, root_.Path(), {"set-console", kConsole});
    EXPECT_EQ(
        FatalMessage(outcome.err),
        "При выполнении команды set-console произошла ошибка: write " + env() + ": file too large");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(ReadFile(env()), before);
    EXPECT_EQ(ListDirectory(boot()), bootListing_);
  }
}

// On a copy-on-write file system, fallocate reserves no room for bytes written over old ones:
// without room for the new content, and for the old content to go back, the set fails before any
// byte changes, where the write used to run out of room half-way and leave a mix.
TEST_F(InPlaceTest, ACopyOnWriteFileSystemWithoutRoomFailsTheSetBeforeAnyByteChanges) {
  const ScratchBtrfs btrfs;
  if (!btrfs.Refusal().empty()) GTEST_SKIP() << btrfs.Refusal();
  const std::string before =
      ReadFile(env()) + "pad=" + std::string(std::size_t{1} << 20, 'x') + "\n";
  const std::string file = btrfs / "druskEnv.txt";
  WriteFile(file, before);
  WriteFile(btrfs / "spare", std::string(std::size_t{256} << 10, 's'));
  testing_support::FillFileSystem(btrfs / "filler");
  std::filesystem::remove(btrfs / "spare");
  btrfs.Sync();
  const ScopedMount mounted(file, env(), "", kBind);
  ASSERT_EQ(mounted.Refusal(), "");

  auto outcome = run({"set-console", kConsole});
  const std::string message = FatalMessage(outcome.err);
  EXPECT_TRUE(message.starts_with(
      "При выполнении команды set-console произошла ошибка: fallocate " + env() +
      ": no space left on device (a write in place on this "
      "copy-on-write file system needs "))
      << message;
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(ReadFile(file) == before) << "the file changed";

  std::filesystem::remove(btrfs / "filler");
  btrfs.Sync();
  outcome = run({"set-console", kConsole});
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(RunTool(root_.Path(), {"get-console"}).out, kConsole + "\n");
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
