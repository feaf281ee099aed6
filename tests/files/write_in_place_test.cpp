// Writing a regular file in place, where it cannot be replaced: what each step leaves behind when
// the process stops there (a kill; a power cut leaves the state of this step or of an earlier
// one since the last sync), and what a failing step leaves once the old content is put back.
#include "internal/files/write_in_place.hpp"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "internal/files/unique_fd.hpp"
#include "internal/util/replace_all.hpp"
#include "tests/support/files.hpp"
#include "tests/support/mount_namespace.hpp"
#include "tests/support/process.hpp"
#include "tests/support/zero_writes.hpp"

namespace {

using files::InPlaceFault;
using files::InPlaceStep;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// A file's content before and after the write.
struct Change {
  std::string name;
  std::string before;
  std::string after;
};

// A key's value gets shorter, longer, or changes one byte.
const Change kShorter{"shorter", "a=1\nconsole=serial\nb=2\n", "a=1\nconsole=tty\nb=2\n"};
const Change kLonger{"longer", "a=1\nconsole=tty\nb=2\n", "a=1\nconsole=serial\nb=2\n"};
const Change kSameSize{"same size", "loglevel=4\n", "loglevel=7\n"};

// What the file holds when the process stops at `step` of the write of `change`.
struct CutPoint {
  const Change& change;
  InPlaceStep step;
  std::string left;
};

std::string stepName(InPlaceStep step) {
  switch (step) {
    case InPlaceStep::reserve:
      return "reserve";
    case InPlaceStep::write:
      return "write";
    case InPlaceStep::cut:
      return "cut";
    case InPlaceStep::sync:
      return "sync";
    default:
      return "none";
  }
}

// Writes `change.after` over `path`, which holds `change.before`, with `fault`; the reader shows
// the old content unless `unreadable`.
std::expected<void, util::Error> writeWith(const std::string& path, const Change& change,
                                           InPlaceFault fault, bool unreadable = false) {
  WriteFile(path, change.before);
  const files::UniqueFd reader(unreadable ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC));
  return files::WriteInPlace(AT_FDCWD, path, path, change.after,
                             {.reader = reader.Get(), .fault = fault});
}

void expectCutPoints(const std::string& path, const std::vector<CutPoint>& cutPoints) {
  for (const auto& [change, step, left] : cutPoints) {
    SCOPED_TRACE(change.name + ", stopped at " + stepName(step));
    EXPECT_FALSE(writeWith(path, change, {step, true}).has_value());
    EXPECT_EQ(ReadFile(path), left);
  }
}

// Where fallocate reserves the room, the file holds its old content until the write itself.
TEST(WriteInPlace, EachStepLeavesADocumentedState) {
  TempDir dir;
  expectCutPoints(
      dir / "file",
      {
          {kShorter, InPlaceStep::reserve, kShorter.before},
          // The changed bytes "tty\nb=2\n" from the first that differs: half of them written.
          {kShorter, InPlaceStep::write, "a=1\nconsole=tty\nal\nb=2\n"},
          // All written, not yet cut: the old content's last bytes follow the new content.
          {kShorter, InPlaceStep::cut, "a=1\nconsole=tty\nb=2\n=2\n"},
          {kShorter, InPlaceStep::sync, kShorter.after},
          {kLonger, InPlaceStep::reserve, kLonger.before},
          {kLonger, InPlaceStep::write, "a=1\nconsole=seria=2\n"},
          {kLonger, InPlaceStep::cut, kLonger.after},
          {kLonger, InPlaceStep::sync, kLonger.after},
          // One changed byte is written whole or not at all.
          {kSameSize, InPlaceStep::write, kSameSize.before},
          {kSameSize, InPlaceStep::cut, kSameSize.after},
      });
}

// A failing step puts the old content back, and the error names the step and the system's reason.
TEST(WriteInPlace, AFailedStepLeavesTheOldContent) {
  struct Row {
    const Change& change;
    InPlaceStep step;
    std::string error;  // "@" stands for the path
  };
  const std::vector<Row> rows = {
      {kLonger, InPlaceStep::reserve, "fallocate @: no space left on device"},
      {kLonger, InPlaceStep::write, "write @: input/output error"},
      {kShorter, InPlaceStep::write, "write @: input/output error"},
      {kShorter, InPlaceStep::cut, "ftruncate @: input/output error"},
      {kShorter, InPlaceStep::sync, "fsync @: input/output error"},
      {kSameSize, InPlaceStep::sync, "fsync @: input/output error"},
  };
  TempDir dir;
  const std::string path = dir / "file";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.change.name + ", failing at " + stepName(row.step));
    const auto result = writeWith(path, row.change, {row.step, false});
    ASSERT_FALSE(result.has_value());
    std::string error = row.error;
    EXPECT_EQ(result.error().text, error.replace(error.find('@'), 1, path));
    EXPECT_EQ(ReadFile(path), row.change.before);
  }
}

// A failure that the old content cannot be put back after ends the error with what the file holds
// then: its new content, a mix of both (read back where it can be), or maybe a mix where the old
// content was never known (a file this process may not read).
TEST(WriteInPlace, AFailureThatCannotBeUndoneSaysWhatTheFileHolds) {
  const Change appended{"appended", "a=1\n", "a=1\nb=2\n"};
  struct Row {
    const Change& change;
    InPlaceFault fault;
    bool unreadable;
    std::string error;  // "@" stands for the path
    std::string left;
  };
  const std::string newContent = " (@ holds its new content)";
  const std::vector<Row> rows = {
      {kLonger,
       {InPlaceStep::reserve},
       true,
       "fallocate @: no space left on device",
       kLonger.before},
      {kLonger,
       {InPlaceStep::sync},
       true,
       "fsync @: input/output error" + newContent,
       kLonger.after},
      {kLonger,
       {InPlaceStep::write},
       true,
       "write @: input/output error (@ may hold a mix of its old and new content)",
       kLonger.before},
      {appended,
       {InPlaceStep::sync, false, true},
       false,
       "fsync @: input/output error" + newContent,
       appended.after},
      {kShorter,
       {InPlaceStep::sync, false, true},
       false,
       "fsync @: input/output error" + newContent,
       kShorter.after},
      {kShorter,
       {InPlaceStep::write, false, true},
       false,
       "write @: input/output error (@ holds a mix of its old and new content)",
       "a=1\nconsole=tty\nal\nb=2\n"},
  };
  TempDir dir;
  const std::string path = dir / "file";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.change.name + ", failing at " + stepName(row.fault.step) +
                 (row.unreadable ? ", old content unknown" : ""));
    const auto result = writeWith(path, row.change, row.fault, row.unreadable);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().text, util::ReplaceAll(row.error, "@", path));
    EXPECT_EQ(ReadFile(path), row.left);
  }
}

// Runs `write` in a child process in which every call of the system call `number` fails with
// EIO; gives the text it returned, "" for success, or why there is none.
std::string errorInChild(unsigned number, const std::function<std::string()>& write) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return "<no pipe>";
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    const std::string text = testing_support::MakeSystemCallFail(number, EIO) ? write() : "<77>";
    (void)!::write(pipeEnds[1], text.data(), text.size());
    _exit(0);
  }
  close(pipeEnds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t count; (count = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(count));
  }
  close(pipeEnds[0]);
  waitpid(child, nullptr, 0);
  return text;
}

// The system itself fails the put-back (ftruncate) or the last close: the error says that the
// file holds its new content.
TEST(WriteInPlace, AFailureAfterTheWholeWriteSaysThatTheFileHoldsItsNewContent) {
  if (testing_support::UnderEmulator()) GTEST_SKIP() << "the emulator filters no system calls";
  const Change appended{"appended", "a=1\n", "a=1\nb=2\n"};
  struct Row {
    unsigned systemCall;
    InPlaceFault fault;
    std::string error;  // "@" stands for the path
  };
  const std::vector<Row> rows = {
      {SYS_ftruncate, {InPlaceStep::sync}, "fsync @: input/output error (@ holds its new content)"},
      {SYS_close, {}, "close @: input/output error (@ holds its new content already)"},
  };
  TempDir dir;
  const std::string path = dir / "file";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.error);
    WriteFile(path, appended.before);
    const std::string error = errorInChild(row.systemCall, [&] {
      const int reader = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      const auto result = files::WriteInPlace(AT_FDCWD, path, path, appended.after,
                                              {.reader = reader, .fault = row.fault});
      return result ? std::string() : result.error().text;
    });
    if (error == "<77>") GTEST_SKIP() << "system calls cannot be filtered here";
    EXPECT_EQ(error, util::ReplaceAll(row.error, "@", path));
    EXPECT_EQ(ReadFile(path), appended.after);
  }
}

TEST(WriteInPlace, WritesTheWholeContentOverAnyOld) {
  const std::vector<Change> changes = {
      kShorter,
      kLonger,
      kSameSize,
      {"emptied", "a=1\n", ""},
      {"filled", "", "a=1\n"},
      {"large", std::string(100000, 'a'), std::string(300000, 'b')},
  };
  TempDir dir;
  const std::string path = dir / "file";
  for (const Change& change : changes) {
    for (const bool unreadable : {false, true}) {
      SCOPED_TRACE(change.name + (unreadable ? ", old content unknown" : ""));
      ASSERT_TRUE(writeWith(path, change, {}, unreadable).has_value());
      EXPECT_EQ(ReadFile(path), change.after);
    }
  }
}

// A file system without fallocate (ramfs): the new tail is written past the old end first, which
// claims the room; a failure there only needs the file cut back to its old length.
class WriteInPlaceWithoutFallocate : public testing::Test {
 protected:
  void SetUp() override {
    if (!ramfs_.Refusal().empty()) GTEST_SKIP() << ramfs_.Refusal();
  }
  std::string path() const { return dir_ / "file"; }

 private:
  TempDir dir_;
  testing_support::ScopedMount ramfs_{"ramfs", dir_.Path(), "ramfs", 0};
};

TEST_F(WriteInPlaceWithoutFallocate, EachStepLeavesADocumentedState) {
  expectCutPoints(path(), {
                              // Half of the new tail "=2\n" past the old end.
                              {kLonger, InPlaceStep::reserve, kLonger.before + "="},
                              {kLonger, InPlaceStep::write, "a=1\nconsole=serib=2\n=2\n"},
                              {kLonger, InPlaceStep::cut, kLonger.after},
                              {kShorter, InPlaceStep::reserve, kShorter.before},
                              {kShorter, InPlaceStep::cut, "a=1\nconsole=tty\nb=2\n=2\n"},
                          });
}

TEST_F(WriteInPlaceWithoutFallocate, AFailureWhileReservingLeavesTheOldContent) {
  const auto result = writeWith(path(), kLonger, {InPlaceStep::reserve, false});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().text, "write " + path() + ": no space left on device");
  EXPECT_EQ(ReadFile(path()), kLonger.before);
  ASSERT_TRUE(writeWith(path(), kLonger, {}).has_value());
  EXPECT_EQ(ReadFile(path()), kLonger.after);
}

// Where the file system is full, nothing of the file changes: the old way cut it to nothing first.
TEST(WriteInPlace, AFullFileSystemFailsBeforeAnyByteChanges) {
  TempDir dir;
  const testing_support::ScopedMount small("tmpfs", dir.Path(), "tmpfs", 0, "size=64k");
  if (!small.Refusal().empty()) GTEST_SKIP() << small.Refusal();
  const std::string path = dir / "file";
  const std::string before = "a=1\n" + std::string(4000, '#') + "\n";
  WriteFile(path, before);
  testing_support::FillFileSystem(dir / "filler");
  const files::UniqueFd reader(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  const auto result = files::WriteInPlace(AT_FDCWD, path, path, "a=2\n" + std::string(8000, '#'),
                                          {.reader = reader.Get()});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().text, "fallocate " + path + ": no space left on device");
  EXPECT_EQ(ReadFile(path), before);
}

// A pseudo-file tells a size that says nothing of its content; it is written as a plain write
// would write it, from the start.
TEST(WriteInPlace, APseudoFileIsWrittenThePlainWay) {
  const std::string path = "/proc/self/comm";
  const files::UniqueFd reader(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(reader.Valid());
  const std::string before = ReadFile(path);
  ASSERT_TRUE(
      files::WriteInPlace(AT_FDCWD, path, path, "renamed", {.reader = reader.Get()}).has_value());
  EXPECT_EQ(ReadFile(path), "renamed\n");
  files::WriteInPlace(AT_FDCWD, path, path, before.substr(0, before.size() - 1));
}

// A write that the system answers with 0 (no byte taken, no error) fails instead of trying again
// for ever. The child process that meets such writes reports what it got in its exit status.
TEST(WriteInPlace, AWriteThatTakesNothingFails) {
  if (testing_support::UnderEmulator()) GTEST_SKIP() << "the emulator filters no system calls";
  TempDir dir;
  const std::string path = dir / "file";
  WriteFile(path, kLonger.before);
  const pid_t child = fork();
  if (child == 0) {
    if (!testing_support::MakeWritesTakeNothing()) _exit(77);
    const int reader = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const auto result =
        files::WriteInPlace(AT_FDCWD, path, path, kLonger.after, {.reader = reader});
    _exit(result.has_value()                                                ? 1
          : result.error().text == "write " + path + ": input/output error" ? 0
                                                                            : 2);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + testing_support::kHang;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      FAIL() << "the write went on for ever";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "system calls cannot be filtered here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFile(path), kLonger.before);
}

}  // namespace
