/*
 * Tests storage::DruskStorage, which reads and writes six state files whose paths come from a
 * config::Config. Each test gets a fresh temporary directory, a default config rooted there and a
 * store made from that config. The tests_support helpers write and inspect the files by their own
 * means, so a check never rests on the code under test. StateFiles pairs each read and write
 * member with the Config member naming its file, so one loop can drive all six. The other tests
 * use the pin-out file alone to cover content, the size limit, mode and owner, missing paths,
 * directories and symbolic links.
 */
#include "internal/storage/drusk.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "internal/config/config.hpp"
#include "tests/support/files.hpp"

namespace {

using testing_support::Exists;
using testing_support::ListDirectory;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

using ReadOperation = std::expected<std::string, util::Error> (storage::DruskStorage::*)();
using WriteOperation =
    std::expected<void, util::Error> (storage::DruskStorage::*)(const std::string&);

// One state file: its operations and the Config field that names it.
struct StateFile {
  std::string name;
  ReadOperation read;
  WriteOperation write;
  std::string config::Config::*path;
};

// Built once as a function-local static; members are held as pointers to members, so an entry is
// called as (store.*file.read)() and its path is found as cfg.*file.path.
const std::vector<StateFile>& StateFiles() {
  using config::Config;
  using storage::DruskStorage;
  static const std::vector<StateFile> files = {
      {"board version", &DruskStorage::ReadBoardVersion, &DruskStorage::WriteBoardVersion,
       &Config::BoardVersionPath},
      {"boot message", &DruskStorage::ReadBootMessage, &DruskStorage::WriteBootMessage,
       &Config::DruskBootMessagePath},
      {"jumper status", &DruskStorage::ReadJumperStatus, &DruskStorage::WriteJumperStatus,
       &Config::JumperStatusPath},
      {"maximum frequency", &DruskStorage::ReadMaximumFrequency,
       &DruskStorage::WriteMaximumFrequency, &Config::MaximumFrequencyPath},
      {"pinout", &DruskStorage::ReadPinout, &DruskStorage::WritePinout, &Config::PinoutPath},
      {"throttling profile", &DruskStorage::ReadThrottlingProfile,
       &DruskStorage::WriteThrottlingProfile, &Config::ThrottlingProfilePath},
  };
  return files;
}

class DruskStorageTest : public testing::Test {
 protected:
  TempDir dir;
  // Fields initialise in declaration order: cfg needs dir's path and store needs cfg, so
  // reordering these three members would read them before they exist.
  config::Config cfg = config::DefaultConfig(dir.Path());
  // Tests that assign cfg.PinoutPath later rely on the store seeing the change, which
  // PathsAreTakenFromConfigAtEachCall checks.
  storage::DruskStorage store = storage::NewDruskStorage(cfg);

  // The pin-out state file stands for all six where only the file handling matters.
  std::string PinoutPath() const { return cfg.PinoutPath; }
};

// Every file is written before any operation runs, and all are checked only after all writes. If
// two operations shared a file, a read would find another's "old" text or a final check another's
// "new" text.
TEST_F(DruskStorageTest, EachOperationUsesItsOwnFile) {
  for (const StateFile& file : StateFiles()) {
    WriteFile(cfg.*file.path, "old " + file.name);
  }
  for (const StateFile& file : StateFiles()) {
    const auto read = (store.*file.read)();
    ASSERT_TRUE(read.has_value()) << file.name;
    EXPECT_EQ(*read, "old " + file.name);
    ASSERT_TRUE((store.*file.write)("new " + file.name).has_value()) << file.name;
  }
  for (const StateFile& file : StateFiles()) {
    EXPECT_EQ(ReadFile(cfg.*file.path), "new " + file.name);
  }
}

TEST_F(DruskStorageTest, ReadsContentUnchanged) {
  // Covers an empty file, CR LF, non-ASCII UTF-8, and bytes 0x00 and 0xFF; the length argument of
  // 3 keeps the leading NUL that a plain literal would end at.
  const std::vector<std::string> contents = {"2\n",       "",         " custom \r\n",
                                             "1.200 GHz", "Привет\n", std::string("\0\xFF\xC3", 3)};
  for (const std::string& content : contents) {
    WriteFile(PinoutPath(), content);
    const auto read = store.ReadPinout();
    ASSERT_TRUE(read.has_value()) << content;
    EXPECT_EQ(*read, content);
  }
}

// The boundary is exact: kMaxStateFileBytes bytes read back whole, and one byte more is refused
// with a message naming the path.
TEST_F(DruskStorageTest, ReadsUpToOneMebibyte) {
  const std::string largest(storage::kMaxStateFileBytes, '1');
  WriteFile(PinoutPath(), largest);
  EXPECT_EQ(store.ReadPinout(), largest);
  WriteFile(PinoutPath(), largest + "1");
  const auto refused = store.ReadPinout();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text, "read " + PinoutPath() + ": file too large (more than 1 MiB)");
}

TEST_F(DruskStorageTest, WriteReplacesWholeContentAndAddsNothing) {
  struct Case {
    std::string before;
    std::string data;
  };
  // Cases shrink the content, empty it, fill an empty file and write data with its own newline, so
  // a write must truncate the old bytes and append no newline.
  const std::vector<Case> cases = {
      {"1\n", "0"}, {"1.200 GHz\n", "1.008 GHz"}, {"x", ""}, {"", "custom"}, {"2", "+2\n"}};
  for (const auto& [before, data] : cases) {
    WriteFile(PinoutPath(), before);
    ASSERT_TRUE(store.WritePinout(data).has_value()) << before;
    EXPECT_EQ(ReadFile(PinoutPath()), data) << before;
  }
  // After all writes the directory holds the pin-out file alone, so a write leaves no temporary or
  // backup file beside it.
  EXPECT_EQ(ListDirectory(dir / "etc/drusk-control"), "drusk-pinout\n");
}

TEST_F(DruskStorageTest, WriteKeepsModeAndOwner) {
  // 65534 is the same value as kNobody, an owner other than root.
  const bool root = geteuid() == 0;  // only root can give the file another owner
  WriteFile(PinoutPath(), "1\n", 0600);
  if (root) {
    ASSERT_EQ(chown(PinoutPath().c_str(), 65534, 65534), 0);
  }
  ASSERT_TRUE(store.WritePinout("2").has_value());
  const struct stat status = testing_support::StatusOf(PinoutPath());
  // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the file-type
  // bits.
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  if (root) {
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
  }
}

// Three ways a path can lack a file: no file, no parent directory, and a link to nothing. Neither
// operation may create anything, so both directory listings are checked after every write.
TEST_F(DruskStorageTest, MissingFileIsNeverCreated) {
  struct Case {
    std::string name;
    std::string path;
  };
  WriteFile(dir / "etc/drusk-control/other", "");
  ASSERT_EQ(symlink("gone", (dir / "etc/drusk-control/dangling").c_str()), 0);
  const std::vector<Case> cases = {
      {"missing file", dir / "etc/drusk-control/drusk-pinout"},
      {"missing directory", dir / "etc/missing/drusk-pinout"},
      {"dangling link", dir / "etc/drusk-control/dangling"},
  };
  for (const auto& [name, path] : cases) {
    // Retargets the store for this case alone; each case sets its own path.
    cfg.PinoutPath = path;
    const auto written = store.WritePinout("2");
    ASSERT_FALSE(written.has_value()) << name;
    EXPECT_EQ(written.error().text, "stat " + path + ": no such file or directory");
    EXPECT_EQ(ListDirectory(dir / "etc"), "drusk-control\n") << name;
    EXPECT_EQ(ListDirectory(dir / "etc/drusk-control"), "dangling\nother\n") << name;

    const auto read = store.ReadPinout();
    ASSERT_FALSE(read.has_value()) << name;
    EXPECT_EQ(read.error().text, "open " + path + ": no such file or directory");
  }
}

// Writing a file inside the pin-out path makes that path a directory. The write fails at open and
// the read only at read, and the directory's content stays as it was.
TEST_F(DruskStorageTest, DirectoryPathFailsAndStaysUnchanged) {
  WriteFile(PinoutPath() + "/inside", "kept");
  const auto written = store.WritePinout("2");
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().text, "open " + PinoutPath() + ": is a directory");
  EXPECT_EQ(ListDirectory(PinoutPath()), "inside\n");
  EXPECT_EQ(ReadFile(PinoutPath() + "/inside"), "kept");

  const auto read = store.ReadPinout();
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().text, "read " + PinoutPath() + ": is a directory");
}

// The link is relative to its own directory: from etc/drusk-control, ../../data/pinout resolves to
// dir/data/pinout.
TEST_F(DruskStorageTest, SymbolicLinkIsFollowedAndKept) {
  WriteFile(dir / "data/pinout", "1\n", 0600);
  WriteFile(dir / "etc/drusk-control/other", "");
  ASSERT_EQ(symlink("../../data/pinout", PinoutPath().c_str()), 0);
  ASSERT_TRUE(store.WritePinout("custom").has_value());
  // lstat, not stat, so this sees the link itself and proves the write did not replace it with a
  // regular file.
  EXPECT_TRUE(S_ISLNK(testing_support::LinkStatusOf(PinoutPath()).st_mode));
  EXPECT_EQ(ReadFile(dir / "data/pinout"), "custom");
  // value_or turns a failed read into a visible mismatch with "failed" rather than an exception
  // from value().
  EXPECT_EQ(store.ReadPinout().value_or("failed"), "custom");
  EXPECT_EQ(ListDirectory(dir / "data"), "pinout\n");
  EXPECT_EQ(ListDirectory(dir / "etc/drusk-control"), "drusk-pinout\nother\n");
}

// If the store kept its own copy of the path, this read would look for the default file, which no
// test created here.
TEST_F(DruskStorageTest, PathsAreTakenFromConfigAtEachCall) {
  WriteFile(dir / "moved", "moved\n");
  cfg.PinoutPath = dir / "moved";
  EXPECT_EQ(store.ReadPinout().value_or("failed"), "moved\n");
}

}  // namespace
