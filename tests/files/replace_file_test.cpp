/*
 * Checks the replacement routine, which writes new content into a temporary file beside the target
 * and renames it over the target. Cases cover exact content, skipping the write when the content
 * is already there, keeping mode and owner, creating missing files under the umask, following
 * symbolic links, and removing stale temporary files of the same target. They also cover writing
 * in place where a rename cannot work, and the error text and files left after each failure.
 * ReplaceStep makes the named step fail on purpose, and a small tmpfs in a private mount namespace
 * gives real full and read-only file systems.
 */
#include "internal/files/replace_file.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "internal/files/unique_fd.hpp"
#include "tests/support/files.hpp"
#include "tests/support/mount_namespace.hpp"

namespace {

using files::ReplaceStep;
using testing_support::Exists;
using testing_support::ListDirectory;
using testing_support::ReadFile;
using testing_support::StatusOf;
using testing_support::TempDir;
using testing_support::WriteFile;

// These tests' temporary files carry a marker of their own, as each program's do.
constexpr std::string_view kMarker = ".app-tmp.";

// The name of a temporary file for `target`: hidden, the target's name, the marker, `randomPart`.
std::string TemporaryName(const std::string& target, const std::string& randomPart) {
  // For example, TemporaryName("druskEnv.txt", "aB3xY9") gives ".druskEnv.txt.app-tmp.aB3xY9".
  return "." + target + std::string(kMarker) + randomPart;
}

std::expected<void, util::Error> Replace(const std::string& path, std::string_view content,
                                         mode_t newFileMode,
                                         ReplaceStep injectedFailure = ReplaceStep::none) {
  // Every call passes the tests' marker, so only names built with it count as this program's
  // leftovers.
  return files::ReplaceFile(path, content, newFileMode, kMarker, injectedFailure);
}

mode_t ModeOf(const std::string& path) {
  // The 07777 mask keeps permission, set-id and sticky bits and drops the file-type bits.
  return StatusOf(path).st_mode & 07777;
}

bool IsLink(const std::string& path) {
  // Uses the link's own status, so a symbolic link reads as a link and not as its target.
  return S_ISLNK(testing_support::LinkStatusOf(path).st_mode);
}

void MakeLink(const std::string& target, const std::string& link) {
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
}

class ScopedUmask {
 public:
  // umask returns the old mask, which the destructor restores even when an assertion leaves the
  // scope early, so the mask never leaks into other tests.
  explicit ScopedUmask(mode_t mask) : previous_(umask(mask)) {}
  ~ScopedUmask() { umask(previous_); }

 private:
  mode_t previous_;
};

struct ContentCase {
  std::string before;
  std::string after;
};

TEST(ReplaceFile, ReplacesTheWholeContent) {
  // The new content is shorter, empty, grown from empty, and binary with an embedded NUL and 0xFF;
  // the explicit length 9 keeps the bytes after the NUL.
  const std::vector<ContentCase> cases = {
      {"1\n", "0"},
      {"a much longer old content\n", ""},
      {"", "new"},
      {"old", std::string("bin\0ary\xFF\n", 9)},
  };
  for (const auto& [before, after] : cases) {
    TempDir dir;
    const std::string path = dir / "file";
    WriteFile(path, before);
    ASSERT_TRUE(Replace(path, after, 0644).has_value()) << before;
    EXPECT_EQ(ReadFile(path), after) << before;
    // A listing with only "file" shows that no temporary file was left behind.
    EXPECT_EQ(ListDirectory(dir.Path()), "file\n") << before;
  }
}

testing_support::Identity IdentityOf(const std::string& path) {
  // Compared before and after to show that the file was left untouched.
  return testing_support::IdentityOf(StatusOf(path));
}

TEST(ReplaceFile, WritesNothingWhenTheContentIsAlreadyThere) {
  for (const std::string& content :
       std::vector<std::string>{"", "1", "console=serial\n", std::string("b\0n\xFF", 4)}) {
    TempDir dir;
    const std::string path = dir / "file";
    WriteFile(path, content, 0640);
    const testing_support::Identity before = IdentityOf(path);
    // Creating a temporary file would fail: none is needed.
    ASSERT_TRUE(Replace(path, content, 0644, ReplaceStep::create).has_value()) << content;
    // The file is not recreated, and mode 0640 stays rather than becoming 0644.
    EXPECT_EQ(IdentityOf(path), before) << content;
    EXPECT_EQ(ListDirectory(dir.Path()), "file\n");
  }
}

// Equal length but different bytes must still be written, so the check for existing content cannot
// go by size alone.
TEST(ReplaceFile, ReplacesContentOfTheSameSize) {
  TempDir dir;
  const std::string path = dir / "file";
  WriteFile(path, "ttyS0\n");
  ASSERT_TRUE(Replace(path, "ttyS1\n", 0644).has_value());
  EXPECT_EQ(ReadFile(path), "ttyS1\n");
}

TEST(ReplaceFile, KeepsModeOfExistingFile) {
  // Set-id bits are cleared by a change of owner, so they show whether the mode is set last.
  for (const mode_t mode : {0600, 0640, 0444, 0755, 04755, 02750}) {
    TempDir dir;
    const std::string path = dir / "file";
    WriteFile(path, "old", mode);
    ASSERT_EQ(ModeOf(path), mode);
    ASSERT_TRUE(Replace(path, "new", 0644).has_value()) << std::oct << mode;
    EXPECT_EQ(ModeOf(path), mode) << std::oct << mode;
  }
}

TEST(ReplaceFile, KeepsOwnerOfExistingFile) {
  if (geteuid() != 0) GTEST_SKIP() << "changing a file's owner needs root";
  TempDir dir;
  const std::string path = dir / "file";
  WriteFile(path, "old", 0640);
  // Gives the file a uid and gid other than root's, so keeping them shows that the owner was
  // copied.
  ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  ASSERT_TRUE(Replace(path, "new", 0644).has_value());
  const struct stat status = StatusOf(path);
  EXPECT_EQ(status.st_uid, 65534u);
  EXPECT_EQ(status.st_gid, 65534u);
  // The mode 0640 stays as well, not the new-file mode 0644.
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

struct NewFileCase {
  mode_t newFileMode;
  mode_t mask;
  mode_t expected;
};

TEST(ReplaceFile, CreatesMissingFileWithModeLessUmask) {
  const std::vector<NewFileCase> cases = {
      {0644, 022, 0644}, {0644, 077, 0600}, {0666, 022, 0644}, {0666, 0, 0666}, {0644, 0, 0644}};
  for (const auto& [newFileMode, mask, expected] : cases) {
    TempDir dir;
    const std::string path = dir / "file";
    {
      ScopedUmask scoped(mask);
      ASSERT_TRUE(Replace(path, "new", newFileMode).has_value());
    }
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_EQ(ModeOf(path), expected) << std::oct << newFileMode << " umask " << mask;
    EXPECT_EQ(ListDirectory(dir.Path()), "file\n");
  }
}

// A link (or chain of links) in dir/links leading to dir/real/file.
struct LinkCase {
  std::string name;
  // A target starting with '@' stands for dir's own path, which makes the link absolute.
  std::vector<std::pair<std::string, std::string>> links;  // {link, target} under dir
};

TEST(ReplaceFile, FollowsSymbolicLinksAndKeepsThem) {
  const std::vector<LinkCase> cases = {
      {"absolute", {{"links/a", "@/real/file"}}},
      {"relative", {{"links/a", "../real/file"}}},
      {"same directory", {{"real/a", "file"}}},
      {"chain", {{"links/a", "b"}, {"links/b", "../real/c"}, {"real/c", "@/real/file"}}},
  };
  for (const auto& [name, links] : cases) {
    TempDir dir;
    const std::string file = dir / "real/file";
    WriteFile(file, "old\n", 0600);
    // Makes sure links exists even in the same-directory case, where no link lives there, so its
    // listing can be compared.
    WriteFile(dir / "links/keep", "");
    for (const auto& [link, target] : links) {
      const std::string resolved = target[0] == '@' ? dir.Path() + target.substr(1) : target;
      MakeLink(resolved, dir / link);
    }
    const std::string realListing = ListDirectory(dir / "real");
    const std::string linksListing = ListDirectory(dir / "links");
    // Replacement goes through the first link of each chain.
    const std::string path = dir / links.front().first;

    ASSERT_TRUE(Replace(path, "new", 0644).has_value()) << name;
    EXPECT_EQ(ReadFile(file), "new") << name;
    // The real file keeps its 0600 rather than the new-file mode 0644, so it was the file itself
    // that was replaced, not a new file at the link.
    EXPECT_EQ(ModeOf(file), 0600u) << name;
    // Every link stays a link; none turns into a regular file.
    for (const auto& [link, target] : links) EXPECT_TRUE(IsLink(dir / link)) << name << " " << link;
    // Unchanged listings in both directories mean no temporary file was left in either.
    EXPECT_EQ(ListDirectory(dir / "real"), realListing) << name;
    EXPECT_EQ(ListDirectory(dir / "links"), linksListing) << name;
  }
}

TEST(ReplaceFile, DanglingLinkCreatesItsTarget) {
  TempDir dir;
  MakeLink("target", dir / "link");
  // The missing target is created and the link itself stays.
  ASSERT_TRUE(Replace(dir / "link", "new", 0644).has_value());
  EXPECT_TRUE(IsLink(dir / "link"));
  EXPECT_EQ(ReadFile(dir / "target"), "new");
}

TEST(ReplaceFile, LinkLoopFailsAndCreatesNothing) {
  TempDir dir;
  MakeLink("b", dir / "a");
  MakeLink("a", dir / "b");
  // The loop is found at open, with the text for too many levels of links.
  const auto result = Replace(dir / "a", "new", 0644);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().text, "open " + (dir / "a") + ": too many levels of symbolic links");
  EXPECT_EQ(ListDirectory(dir.Path()), "a\nb\n");
}

TEST(ReplaceFile, DirectoryTargetFailsAndChangesNothing) {
  TempDir dir;
  WriteFile(dir / "target/inside", "kept");
  MakeLink("target", dir / "link");
  // The directory is refused both when named directly and when reached through a link.
  for (const std::string name : {"target", "link"}) {
    const auto result = Replace(dir / name, "new", 0644);
    ASSERT_FALSE(result.has_value()) << name;
    EXPECT_EQ(result.error().text, "open " + (dir / name) + ": is a directory");
    EXPECT_EQ(ListDirectory(dir.Path()), "link\ntarget\n");
    EXPECT_EQ(ListDirectory(dir / "target"), "inside\n");
    EXPECT_EQ(ReadFile(dir / "target/inside"), "kept");
  }
}

TEST(ReplaceFile, ReplacesFileWithLongestPossibleName) {
  TempDir dir;
  // A temporary name built from this full name would pass NAME_MAX, yet replacement must still
  // work and leave nothing behind.
  const std::string path = dir / std::string(NAME_MAX, 'n');
  WriteFile(path, "old");
  ASSERT_TRUE(Replace(path, "new", 0644).has_value());
  EXPECT_EQ(ReadFile(path), "new");
  EXPECT_EQ(ListDirectory(dir.Path()), std::string(NAME_MAX, 'n') + "\n");
}

// Makes `path` look untouched for two hours, as a leftover of a run that died long ago.
void Age(const std::string& path) {
  // 7200 seconds is two hours.
  const timespec twoHoursAgo{std::time(nullptr) - 7200, 0};
  const timespec times[2] = {twoHoursAgo, twoHoursAgo};
  // Sets both access and modification times of the entry itself.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Holds the file at `path` as a living process holds its temporary file.
class HeldFile {
 public:
  // The exclusive lock is taken without waiting and is held until fd_ closes when the object is
  // destroyed.
  explicit HeldFile(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_EQ(flock(fd_.Get(), LOCK_EX | LOCK_NB), 0) << path;
  }

 private:
  files::UniqueFd fd_;
};

TEST(ReplaceFile, RemovesLeftoverTemporaryFilesOfTheSameTargetOnly) {
  TempDir dir;
  WriteFile(dir / "druskEnv.txt", "old");
  // Each kept name misses the leftover pattern in one way. All of them are aged, so age alone
  // would not keep them.
  const std::vector<std::string> kept = {
      ".druskEnv.txt.tmp.aB3xY9",                         // another program's pattern
      TemporaryName("druskEnv.txt", "aB3xY"),             // random part too short
      TemporaryName("druskEnv.txt", "aB3xY90"),           // random part too long
      TemporaryName("druskEnv.txt", "aB3-Y9"),            // not a random part
      TemporaryName("druskEnv.txt", "aB3xY9").substr(1),  // not hidden
      TemporaryName("other.txt", "aB3xY9"),               // another file's
      ".druskEnv.txt~",
  };
  for (const auto& name : kept) {
    WriteFile(dir / name, "someone's");
    Age(dir / name);
  }
  // A directory and a link whose names do match the pattern must still be kept.
  WriteFile(dir / (TemporaryName("druskEnv.txt", "dir123") + "/inside"), "a directory's");
  MakeLink("druskEnv.txt", dir / TemporaryName("druskEnv.txt", "link12"));
  // The listing is taken before the two removable leftovers are added, so after replacement it
  // should match exactly.
  const std::string listing = ListDirectory(dir.Path());
  for (const std::string& name :
       {TemporaryName("druskEnv.txt", "aB3xY9"), TemporaryName("druskEnv.txt", "000000")}) {
    // These two are fresh and held by no one, and they are still removed: whether a leftover is
    // held decides, not its age.
    WriteFile(dir / name, "half written");
  }

  ASSERT_TRUE(Replace(dir / "druskEnv.txt", "new", 0644).has_value());
  EXPECT_EQ(ReadFile(dir / "druskEnv.txt"), "new");
  EXPECT_EQ(ListDirectory(dir.Path()), listing);
  EXPECT_EQ(ListDirectory(dir / TemporaryName("druskEnv.txt", "dir123")), "inside\n");
  for (const auto& name : kept) EXPECT_EQ(ReadFile(dir / name), "someone's") << name;
}

TEST(ReplaceFile, RemovesLeftoversBesideTheFileALinkLeadsTo) {
  TempDir dir;
  const std::string longName(NAME_MAX, 'n');
  WriteFile(dir / ("real/" + longName), "old");
  // The leftover for a 255-character target is built from the name's first 200 characters and lies
  // beside the real file.
  const std::string leftover = TemporaryName(longName.substr(0, 200), "Zz09aA");
  WriteFile(dir / ("real/" + leftover), "half written");
  // A matching leftover beside the link is kept, since only the directory of the resolved file is
  // cleaned.
  WriteFile(dir / ("links/" + TemporaryName("file", "Zz09aA")), "kept");
  MakeLink("../real/" + longName, dir / "links/file");

  ASSERT_TRUE(Replace(dir / "links/file", "new", 0644).has_value());
  EXPECT_EQ(ListDirectory(dir / "real"), longName + "\n");
  EXPECT_EQ(ListDirectory(dir / "links"), TemporaryName("file", "Zz09aA") + "\nfile\n");
}

// A temporary file that a living process holds is being written right now, whatever its age,
// also by a run that locks runs elsewhere (a container sharing the directory).
TEST(ReplaceFile, KeepsTheTemporaryFilesThatLivingProcessesHold) {
  TempDir dir;
  WriteFile(dir / "druskEnv.txt", "old");
  const std::string live = TemporaryName("druskEnv.txt", "aB3xY9");
  const std::string oldButLive = TemporaryName("druskEnv.txt", "111111");
  const std::string dead = TemporaryName("druskEnv.txt", "000000");
  for (const std::string& name : {live, oldButLive, dead}) WriteFile(dir / name, "written");
  // Only oldButLive is aged, and it is held, so it stays. dead is fresh but unheld, so it goes.
  Age(dir / oldButLive);
  const HeldFile liveHeld(dir / live);
  const HeldFile oldButLiveHeld(dir / oldButLive);

  ASSERT_TRUE(Replace(dir / "druskEnv.txt", "new", 0644).has_value());
  EXPECT_EQ(ReadFile(dir / "druskEnv.txt"), "new");
  EXPECT_EQ(ListDirectory(dir.Path()), oldButLive + "\n" + live + "\ndruskEnv.txt\n");
}

// Makes a directory take new entries and let none go, as `chattr +a` does, for one scope.
class AppendOnly {
 public:
  explicit AppendOnly(const std::string& directory)
      : fd_(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    int flags = 0;
    // The comma expression sets the append flag only when reading the flags worked. set_ records
    // success, so the destructor clears only a flag it set. Where this fails, the test is skipped.
    set_ = ioctl(fd_.Get(), FS_IOC_GETFLAGS, &flags) == 0 &&
           (flags |= FS_APPEND_FL, ioctl(fd_.Get(), FS_IOC_SETFLAGS, &flags) == 0);
  }
  AppendOnly(const AppendOnly&) = delete;
  AppendOnly& operator=(const AppendOnly&) = delete;
  // Clears the flag again so the temporary directory can remove its entries afterwards.
  ~AppendOnly() {
    int flags = 0;
    if (set_ && ioctl(fd_.Get(), FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_APPEND_FL;
      ioctl(fd_.Get(), FS_IOC_SETFLAGS, &flags);
    }
  }
  bool Set() const { return set_; }

 private:
  files::UniqueFd fd_;
  bool set_ = false;
};

// Nothing can be renamed or removed there, so a temporary file would stay for good: each
// replacement writes in place instead, as a plain write would.
TEST(ReplaceFile, WritesInPlaceInADirectoryThatLetsNoEntryGo) {
  TempDir dir;
  WriteFile(dir / "druskEnv.txt", "old");
  // Declared after dir, so it is destroyed first and the flag is gone before dir is removed.
  const AppendOnly appendOnly(dir.Path());
  if (!appendOnly.Set()) GTEST_SKIP() << "this file system has no append-only directories";
  // The content grows and then shrinks, so writing in place must also cut off the old tail
  // ("short" after "newer and longer").
  for (const std::string content : {"new", "newer and longer", "short"}) {
    ASSERT_TRUE(Replace(dir / "druskEnv.txt", content, 0644).has_value()) << content;
    EXPECT_EQ(ReadFile(dir / "druskEnv.txt"), content);
  }
  // A missing file can still be created there, and no temporary file is left.
  ASSERT_TRUE(Replace(dir / "created.txt", "made", 0640).has_value());
  EXPECT_EQ(ReadFile(dir / "created.txt"), "made");
  EXPECT_EQ(ListDirectory(dir.Path()), "created.txt\ndruskEnv.txt\n");
}

TEST(ReplaceFile, MissingDirectoryFails) {
  TempDir dir;
  const auto result = Replace(dir / "missing/file", "new", 0644);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().text, "open " + (dir / "missing/file") + ": no such file or directory");
  // A missing parent directory leaves dir empty.
  EXPECT_EQ(ListDirectory(dir.Path()), "");
}

struct StepCase {
  ReplaceStep step;
  std::string operation;  // named at the start of the error text
  std::string reason;     // the system's text at its end
};

class ReplaceFileFailure : public testing::TestWithParam<StepCase> {};

// Names each case after the failing step in test listings.
void PrintTo(const StepCase& stepCase, std::ostream* out) {
  *out << stepCase.operation;
}

TEST_P(ReplaceFileFailure, LeavesOldContentAndNoTemporaryFile) {
  const auto& [step, operation, reason] = GetParam();
  TempDir dir;
  const std::string path = dir / "file";
  // Old content of 14 bytes: 12 of text, then a NUL and 0xFF, which the explicit length keeps.
  const std::string old("old content\n\0\xFF", 14);
  WriteFile(path, old, 0640);

  const auto result = Replace(path, "new content", 0644, step);
  ASSERT_FALSE(result.has_value());
  // The text has the form "OPERATION PATH: REASON", for example "write DIR/file: no space left on
  // device".
  EXPECT_EQ(result.error().text, operation + " " + path + ": " + reason);
  EXPECT_EQ(ReadFile(path), old);
  // The old mode 0640 also stays.
  EXPECT_EQ(ModeOf(path), 0640u);
  EXPECT_EQ(ListDirectory(dir.Path()), "file\n");
}

TEST(ReplaceFile, AFileThatCannotBeRenamedOverIsWrittenInPlace) {
  TempDir dir;
  const std::string path = dir / "file";
  WriteFile(path, "old content\n", 0640);
  const ino_t inode = StatusOf(path).st_ino;
  // The rename fails as across devices, and the new content is then written into the existing
  // file; the unchanged inode number shows this.
  ASSERT_TRUE(Replace(path, "new", 0644, ReplaceStep::renameAcrossDevices).has_value());
  EXPECT_EQ(ReadFile(path), "new");
  EXPECT_EQ(StatusOf(path).st_ino, inode);
  EXPECT_EQ(ModeOf(path), 0640u);
  EXPECT_EQ(ListDirectory(dir.Path()), "file\n");
}

// After the rename only the directory's sync can fail: the message must not suggest that the
// file still holds its old content.
TEST(ReplaceFile, AFailedDirectorySyncSaysThatTheNewContentIsInPlace) {
  TempDir dir;
  const std::string path = dir / "file";
  WriteFile(path, "old");
  const auto result = Replace(path, "new", 0644, ReplaceStep::syncDirectory);
  ASSERT_FALSE(result.has_value());
  // The parenthesis tells the reader that the file holds the new content despite the error.
  EXPECT_EQ(result.error().text, "fsync " + dir.Path() + ": input/output error (" + path +
                                     " holds its new content already)");
  EXPECT_EQ(ReadFile(path), "new");
  EXPECT_EQ(ListDirectory(dir.Path()), "file\n");
}

// A refused chown is accepted only where the new file has the old owner and group anyway (a file
// system without owners); otherwise root's new file would replace another user's.
TEST(ReplaceFile, ARefusedChownFailsUnlessTheOwnerIsRightAnyway) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  struct Row {
    uid_t owner;
    bool replaced;
  };
  // Root's own file passes, since a new file has that owner anyway. The other uid, 65534, makes
  // the refused chown fail and keeps the old file.
  for (const Row& row : {Row{geteuid(), true}, Row{65534, false}}) {
    TempDir dir;
    const std::string path = dir / "file";
    WriteFile(path, "old", 0640);
    // The group is 0 for root and otherwise the same number as the uid.
    ASSERT_EQ(chown(path.c_str(), row.owner, row.owner == 0 ? 0 : row.owner), 0);
    const auto result = Replace(path, "new", 0644, ReplaceStep::chown);
    EXPECT_EQ(result.has_value(), row.replaced) << row.owner;
    if (!row.replaced) {
      EXPECT_EQ(result.error().text, "chown " + path + ": operation not permitted");
    }
    EXPECT_EQ(ReadFile(path), row.replaced ? "new" : "old") << row.owner;
    EXPECT_EQ(StatusOf(path).st_uid, row.owner);
    EXPECT_EQ(ListDirectory(dir.Path()), "file\n");
  }
}

TEST_P(ReplaceFileFailure, CreatesNothingForMissingFile) {
  TempDir dir;
  // With no target, a failure at any step leaves no file at all, even at rename.
  ASSERT_FALSE(Replace(dir / "file", "new", 0644, GetParam().step).has_value());
  EXPECT_EQ(ListDirectory(dir.Path()), "");
}

// Each case pairs a step with the operation and system text that its failure must report.
INSTANTIATE_TEST_SUITE_P(
    Steps, ReplaceFileFailure,
    testing::Values(StepCase{ReplaceStep::create, "open", "no space left on device"},
                    StepCase{ReplaceStep::write, "write", "no space left on device"},
                    StepCase{ReplaceStep::sync, "fsync", "input/output error"},
                    StepCase{ReplaceStep::rename, "rename", "permission denied"}));

// A small tmpfs mounted for one test in a mount namespace of the test's own, where the real
// conditions of a full or read-only file system can be made.
class ReplaceFileOnSmallFileSystem : public testing::Test {
 protected:
  void SetUp() override {
    // When the mount cannot be made, its refusal text gives the reason for skipping.
    if (!mount_.Refusal().empty()) GTEST_SKIP() << mount_.Refusal();
  }
  std::string Path(const std::string& name) const { return dir_ / name; }
  const std::string& Directory() const { return dir_.Path(); }

 private:
  TempDir dir_;
  // Declared after dir_, so the directory exists before the mount, and the mount is undone before
  // the directory is removed.
  testing_support::ScopedMount mount_{"tmpfs", dir_.Path(), "tmpfs", 0, "size=64k"};
};

TEST_F(ReplaceFileOnSmallFileSystem, FullFileSystemLeavesOldContent) {
  const std::string path = Path("file");
  WriteFile(path, "old\n", 0600);
  // Takes up what is left of the 64k file system.
  testing_support::FillFileSystem(Path("filler"));
  // 8192 bytes cannot fit, so writing the temporary file fails.
  const auto result = Replace(path, std::string(8192, 'n'), 0644);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().text, "write " + path + ": no space left on device");
  EXPECT_EQ(ReadFile(path), "old\n");
  EXPECT_EQ(ModeOf(path), 0600u);
  // The filler stays, and no temporary file remains.
  EXPECT_EQ(ListDirectory(Directory()), "file\nfiller\n");
}

TEST_F(ReplaceFileOnSmallFileSystem, ReadOnlyFileSystemTakesContentThatIsAlreadyThere) {
  const std::string path = Path("file");
  WriteFile(path, "old\n", 0600);
  // Remounting with MS_RDONLY makes the same mount read-only in place.
  ASSERT_EQ(mount("tmpfs", Directory().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0);
  // Content that is already there needs no write, so it succeeds even on a read-only mount.
  EXPECT_TRUE(Replace(path, "old\n", 0644).has_value());
}

TEST_F(ReplaceFileOnSmallFileSystem, ReadOnlyFileSystemLeavesOldContent) {
  const std::string path = Path("file");
  WriteFile(path, "old\n", 0600);
  ASSERT_EQ(mount("tmpfs", Directory().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0);
  const auto result = Replace(path, "new", 0644);
  ASSERT_FALSE(result.has_value());
  // Creating the temporary file fails at open with the read-only error.
  EXPECT_EQ(result.error().text, "open " + path + ": read-only file system");
  EXPECT_EQ(ReadFile(path), "old\n");
  EXPECT_EQ(ListDirectory(Directory()), "file\n");
}

}  // namespace
