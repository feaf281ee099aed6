// Board files that are no plain regular file: devices, FIFOs, sockets, files mounted on their own,
// links that the kernel refuses to follow and chains of links longer than any path. A set treats
// each as `printf VALUE > FILE` would, and never replaces it with a regular file.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "internal/files/unique_fd.hpp"
#include "tests/support/board_test.hpp"
#include "tests/support/fatal.hpp"
#include "tests/support/files.hpp"
#include "tests/support/mount_namespace.hpp"
#include "tests/support/process.hpp"

namespace {

using testing_support::FatalMessage;
using testing_support::kHang;
using testing_support::kNobody;
using testing_support::ReadFile;
using testing_support::StartTool;
using testing_support::TempDir;

mode_t typeOf(const std::string& path, bool followLinks) {
  struct stat status {};
  const int result = followLinks ? stat(path.c_str(), &status) : lstat(path.c_str(), &status);
  return result == 0 ? status.st_mode & S_IFMT : 0;
}

// A Unix socket bound at `path`, closed when it goes away (the socket file stays).
class BoundSocket {
 public:
  explicit BoundSocket(const std::string& path) : fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    bound_ = bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  BoundSocket(const BoundSocket&) = delete;
  BoundSocket& operator=(const BoundSocket&) = delete;
  ~BoundSocket() { close(fd_); }
  bool Bound() const { return bound_; }

 private:
  int fd_;
  bool bound_ = false;
};

class SpecialFilesTest : public testing_support::BoardTest {
 protected:
  std::string bootMessage() const { return path("etc/drusk-control/drusk-boot-message"); }
  testing_support::Outcome setBootMessage() const {
    return StartTool(root_.Path(), {"set-boot-message", "true"}).WaitAtMost(kHang);
  }
};

// A state file that is, or links to, a device node (this one works as /dev/null does) or a FIFO
// with a reader takes the value; one that cannot be opened for writing without waiting fails.
// Either way it stays what it was.
TEST_F(SpecialFilesTest, DevicesFifosAndSocketsAreWrittenNeverReplaced) {
  const std::string device = path("null");
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "cannot make a device node here (errno " << errno << ")";
  }
  const std::string noDevice = "no such device or address";
  struct Row {
    std::string name;
    std::string target;  // what the state file is or links to
    mode_t type;
    bool link;
    std::string reason;  // why the set fails, or empty
  };
  const std::vector<Row> rows = {
      {"device node", device, S_IFCHR, false, ""},
      {"link to a device node", device, S_IFCHR, true, ""},
      {"FIFO without reader", path("fifo"), S_IFIFO, false, noDevice},
      {"link to a FIFO without reader", path("fifo"), S_IFIFO, true, noDevice},
      {"socket", path("socket"), S_IFSOCK, false, noDevice},
  };
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
  const BoundSocket socket(path("socket"));
  ASSERT_TRUE(socket.Bound());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::remove(bootMessage().c_str());
    if (row.link) {
      ASSERT_EQ(symlink(row.target.c_str(), bootMessage().c_str()), 0);
    } else {
      ASSERT_EQ(rename(row.target.c_str(), bootMessage().c_str()), 0);
    }
    const auto outcome = setBootMessage();
    EXPECT_EQ(outcome.status, row.reason.empty() ? 0 : 1);
    if (!row.reason.empty()) {
      EXPECT_EQ(FatalMessage(outcome.err),
                "При выполнении команды set-boot-message произошла ошибка: open " + bootMessage() +
                    ": " + row.reason);
    }
    EXPECT_EQ(typeOf(bootMessage(), false), row.link ? S_IFLNK : row.type);
    EXPECT_EQ(typeOf(row.link ? row.target : bootMessage(), true), row.type);
    if (!row.link) {
      ASSERT_EQ(rename(bootMessage().c_str(), row.target.c_str()), 0);
    }
  }
}

TEST_F(SpecialFilesTest, AFifoWithAReaderGetsTheValue) {
  std::remove(bootMessage().c_str());
  ASSERT_EQ(mkfifo(bootMessage().c_str(), 0644), 0);
  const int reader = open(bootMessage().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const auto outcome = setBootMessage();
  char received[16] = {};
  const ssize_t count = read(reader, received, sizeof received);
  close(reader);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(std::string(received, count > 0 ? static_cast<std::size_t>(count) : 0), "true");
  EXPECT_EQ(typeOf(bootMessage(), false), static_cast<mode_t>(S_IFIFO));
}

// A file mounted on its own (as a container runtime mounts single files) cannot be renamed over;
// the boot environment, control and state files are then written in place.
TEST_F(SpecialFilesTest, AFileMountedOnItsOwnIsWrittenInPlace) {
  struct Row {
    std::string file;
    std::vector<std::string> args;
    std::string expected;  // a line of the file afterwards
  };
  const std::vector<Row> rows = {
      {"etc/drusk-control/drusk-boot-message", {"set-boot-message", "true"}, "true"},
      {"boot/druskEnv.txt", {"set-console", "ttyS0"}, "console=ttyS0\n"},
      {"etc/drusk-control/drusk-control.yml", {"set-custom-port", "3", "pwm1"}, "    - pwm1\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    const std::string file = path(row.file);
    std::optional<testing_support::ScopedMount> mounted(std::in_place, file, file, "", MS_BIND);
    if (!mounted->Refusal().empty()) GTEST_SKIP() << mounted->Refusal();
    const auto outcome = StartTool(root_.Path(), row.args).WaitAtMost(kHang);
    const std::string content = ReadFile(file);
    // Still mounted: the mount point was written, not replaced.
    EXPECT_EQ(umount2(file.c_str(), 0), 0) << errno;
    mounted.reset();
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(content.find(row.expected), std::string::npos) << content;
    EXPECT_EQ(ReadFile(file), content);
  }
}

// Sets fs.protected_symlinks (Debian's default is 1) for one test and puts the old value back.
class ProtectedSymlinks {
 public:
  ProtectedSymlinks() {
    previous_ = readValue();
    set_ = !previous_.empty() && writeValue("1");
  }
  ProtectedSymlinks(const ProtectedSymlinks&) = delete;
  ProtectedSymlinks& operator=(const ProtectedSymlinks&) = delete;
  ~ProtectedSymlinks() {
    if (set_) writeValue(previous_);
  }
  bool Set() const { return set_; }

 private:
  static constexpr const char* kPath = "/proc/sys/fs/protected_symlinks";
  static std::string readValue() {
    std::FILE* file = std::fopen(kPath, "r");
    if (file == nullptr) return "";
    char text[16] = {};
    const bool read = std::fgets(text, sizeof text, file) != nullptr;
    std::fclose(file);
    return read ? text : "";
  }
  static bool writeValue(const std::string& value) {
    std::FILE* file = std::fopen(kPath, "w");
    if (file == nullptr) return false;
    const bool written = std::fputs(value.c_str(), file) >= 0;
    return std::fclose(file) == 0 && written;
  }

  std::string previous_;
  bool set_ = false;
};

// The state file links into a directory that everyone may write, as /tmp. There user nobody has
// put a link to a file of root's: as with `printf 0 > FILE`, the kernel refuses to follow it for
// root, and the file is left alone. A link that root put there is followed.
TEST_F(SpecialFilesTest, TheKernelsRulesForFollowingLinksHold) {
  const ProtectedSymlinks protectedSymlinks;
  if (!protectedSymlinks.Set()) GTEST_SKIP() << "cannot set fs.protected_symlinks here";
  const std::string shared = path("shared");
  ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const std::string secret = path("secret");
  testing_support::WriteFile(secret, "root only\n", 0600);
  std::remove(bootMessage().c_str());
  ASSERT_EQ(symlink((shared + "/boot-message").c_str(), bootMessage().c_str()), 0);
  ASSERT_EQ(symlink(secret.c_str(), (shared + "/boot-message").c_str()), 0);

  ASSERT_EQ(lchown((shared + "/boot-message").c_str(), kNobody, kNobody), 0);
  const auto refused = setBootMessage();
  EXPECT_EQ(FatalMessage(refused.err),
            "При выполнении команды set-boot-message произошла ошибка: open " + bootMessage() +
                ": permission denied");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(ReadFile(secret), "root only\n");
  EXPECT_EQ(typeOf(shared + "/boot-message", false), static_cast<mode_t>(S_IFLNK));
  EXPECT_EQ(typeOf(bootMessage(), false), static_cast<mode_t>(S_IFLNK));

  ASSERT_EQ(lchown((shared + "/boot-message").c_str(), 0, 0), 0);
  const auto followed = setBootMessage();
  EXPECT_EQ(followed.status, 0) << followed.err;
  EXPECT_EQ(ReadFile(secret), "true");
  EXPECT_EQ(typeOf(shared + "/boot-message", false), static_cast<mode_t>(S_IFLNK));
}

}  // namespace

namespace {

// Removes the entry `name` of the directory open as `at`, and all under it, at descriptors, since
// paths below it may be longer than any path the system takes.
void removeTree(int at, const std::string& name) {
  const int fd = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    DIR* directory = fdopendir(fd);
    std::vector<std::string> names;
    while (const dirent* entry = directory != nullptr ? readdir(directory) : nullptr) {
      const std::string entryName = entry->d_name;
      if (entryName != "." && entryName != "..") names.push_back(entryName);
    }
    for (const std::string& inner : names) removeTree(fd, inner);
    if (directory != nullptr) closedir(directory);
  }
  if (unlinkat(at, name.c_str(), fd >= 0 ? AT_REMOVEDIR : 0) != 0 && fd < 0) {
    ADD_FAILURE() << "cannot remove " << name;
  }
}

// Makes `depth` directories named `name` nested in each other in the directory open as `at`;
// gives the innermost one open, and its path relative to `at`.
std::pair<files::UniqueFd, std::string> makeNested(int at, const std::string& name, int depth) {
  std::string relative;
  files::UniqueFd current(dup(at));
  for (int level = 0; level < depth; ++level) {
    EXPECT_EQ(mkdirat(current.Get(), name.c_str(), 0755), 0);
    current.Reset(openat(current.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    relative += (relative.empty() ? "" : "/") + name;
  }
  return {std::move(current), relative};
}

// A directory whose tree is removed at descriptors when this goes away, however the test ends.
class DeepDirectory {
 public:
  explicit DeepDirectory(const std::string& path) {
    EXPECT_EQ(mkdir(path.c_str(), 0755), 0);
    fd_.Reset(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  DeepDirectory(const DeepDirectory&) = delete;
  DeepDirectory& operator=(const DeepDirectory&) = delete;
  ~DeepDirectory() {
    for (const std::string& name : entries()) removeTree(fd_.Get(), name);
  }
  int Fd() const { return fd_.Get(); }

 private:
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    DIR* directory = fdopendir(dup(fd_.Get()));
    while (const dirent* entry = directory != nullptr ? readdir(directory) : nullptr) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    if (directory != nullptr) closedir(directory);
    return names;
  }

  files::UniqueFd fd_;
};

}  // namespace

// The state file links into a deep directory, and a link there into a deeper one: each link is
// within the system's bounds, so the kernel follows both, but the path they join to is longer
// than any path it takes. The set writes there as a plain write would.
TEST_F(SpecialFilesTest, LinksWhoseJoinedPathIsLongerThanAnyPathAreFollowed) {
  constexpr int kDepth = 12;
  const DeepDirectory deep(path("deep"));
  const auto [hopDirectory, toHop] = makeNested(deep.Fd(), std::string(250, 'a'), kDepth);
  const auto [fileDirectory, toFile] =
      makeNested(hopDirectory.Get(), std::string(250, 'b'), kDepth);
  const files::UniqueFd file(
      openat(fileDirectory.Get(), "boot-message", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  ASSERT_TRUE(file.Valid());
  ASSERT_EQ(write(file.Get(), "false", 5), 5);
  ASSERT_EQ(symlinkat((toFile + "/boot-message").c_str(), hopDirectory.Get(), "hop"), 0);
  std::remove(bootMessage().c_str());
  const std::string toState = "../../deep/" + toHop + "/hop";
  ASSERT_EQ(symlink(toState.c_str(), bootMessage().c_str()), 0);
  ASSERT_GT(path("etc/drusk-control/").size() + toState.size() + toFile.size(), PATH_MAX);
  // What a plain write needs: the kernel resolves the chain.
  const int opened = open(bootMessage().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(opened, 0);
  close(opened);

  const auto outcome = setBootMessage();
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(ReadFile(bootMessage()), "true");
  EXPECT_EQ(typeOf(bootMessage(), false), static_cast<mode_t>(S_IFLNK));
  char target[PATH_MAX];
  EXPECT_GT(readlinkat(hopDirectory.Get(), "hop", target, sizeof target), 0);
}
