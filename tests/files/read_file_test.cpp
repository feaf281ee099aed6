/*
 * Checks the bounded whole-file read. It returns all content that fits the limit and fails with
 * "file too large" when even one byte more exists, judging by the bytes it reads rather than the
 * size the file reports. It never waits for a writer. Cases cover regular files at the bound,
 * endless devices, a huge sparse file refused before reading, a FIFO, a /proc file that reports
 * size 0, and the texts of open and read failures.
 */
#include "internal/files/read_file.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/files.hpp"
#include "tests/support/process.hpp"

namespace {

using testing_support::TempDir;
using testing_support::WriteFile;

// Turns a success into a "<read N bytes>" marker, so an unexpected success shows in a failure
// message instead of matching an error text.
std::string errorOf(const std::expected<std::string, util::Error>& read) {
  return read ? "<read " + std::to_string(read->size()) + " bytes>" : read.error().text;
}

TEST(ReadFile, ReadsUpToTheBoundAndNoFurther) {
  TempDir dir;
  const std::string path = dir / "file";
  // Sizes lie on both sides of 4096, plus an empty file and a larger one.
  for (const std::size_t size : {0, 1, 4095, 4096, 4097, 10000}) {
    const std::string content(size, 'x');
    WriteFile(path, content);
    // The bound is inclusive: a limit equal to the size reads everything. With size - 1, a
    // 4097-byte file under limit 4096 fails with "more than 4096 bytes".
    EXPECT_EQ(files::ReadFile(path, size), content) << size;
    EXPECT_EQ(files::ReadFile(path, size + 1), content) << size;
    // An empty file has no smaller limit to fail.
    if (size == 0) continue;
    EXPECT_EQ(
        errorOf(files::ReadFile(path, size - 1)),
        "read " + path + ": file too large (more than " + std::to_string(size - 1) + " bytes)")
        << size;
  }
}

// A device or pseudo-file tells no size, so the bound holds while reading.
TEST(ReadFile, AnEndlessDeviceStopsAtTheBound) {
  // A limit that is a whole number of MiB is written in MiB, so 1 << 20 reads "1 MiB", while 5000
  // stays in bytes.
  EXPECT_EQ(errorOf(files::ReadFile("/dev/zero", std::size_t{1} << 20)),
            "read /dev/zero: file too large (more than 1 MiB)");
  EXPECT_EQ(errorOf(files::ReadFile("/dev/zero", 5000)),
            "read /dev/zero: file too large (more than 5000 bytes)");
  EXPECT_EQ(files::ReadFile("/dev/null", 10), "");
}

TEST(ReadFile, AHugeSparseFileIsRefusedBeforeReading) {
  TempDir dir;
  const std::string path = dir / "sparse";
  WriteFile(path, "");
  // Truncating an empty file to 3 GiB gives a sparse file with no data written. The refusal must
  // come from its size, since reading 3 GiB of zeros would be slow.
  ASSERT_EQ(truncate(path.c_str(), off_t{3} << 30), 0);
  EXPECT_EQ(errorOf(files::ReadFile(path, std::size_t{16} << 20)),
            "read " + path + ": file too large (more than 16 MiB)");
}

// Waiting for a writer, or for more from one, is what a read must never do.
TEST(ReadFile, AFifoIsReadOnlyAsFarAsItNeedsNoWait) {
  TempDir dir;
  const std::string path = dir / "fifo";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  const std::string wouldBlock = "read " + path + ": resource temporarily unavailable";
  // The same would-block error comes with no writer, with an idle writer, and with a writer that
  // has sent one byte but not closed.
  EXPECT_EQ(errorOf(files::ReadFile(path, 100)), wouldBlock);

  // On Linux, opening a FIFO read-write does not block, and it keeps a writer present.
  const int writer = open(path.c_str(), O_RDWR);  // a writer that never closes
  ASSERT_GE(writer, 0);
  EXPECT_EQ(errorOf(files::ReadFile(path, 100)), wouldBlock);
  ASSERT_EQ(write(writer, "1", 1), 1);
  // A waiting byte is not enough: more could follow, so the read still refuses rather than
  // returning "1".
  EXPECT_EQ(errorOf(files::ReadFile(path, 100)), wouldBlock);
  close(writer);
}

// /proc reports a size of 0 for a file that holds more than the first read takes.
TEST(ReadFile, APseudoFileIsReadWhole) {
  const std::string word(3000, 'w');
  // Three 3000-byte arguments make the cmdline 8 + 3 + 12 + 3 × 3001 = 9026 bytes, more than one
  // read and more than the 9000 limit below.
  const std::vector<std::string> args{"-c", "sleep 30; :", word, word, word};
  auto child = testing_support::StartProcess("/bin/sh", args);
  const std::string path = "/proc/" + std::to_string(child.Pid()) + "/cmdline";
  std::string expected = "/bin/sh";
  for (const std::string& arg : args) expected += std::string(1, '\0') + arg;
  expected += '\0';
  // The child shows the shell's arguments once it has replaced its image with the shell's.
  const auto deadline = std::chrono::steady_clock::now() + testing_support::kHang;
  std::string content;
  while (content != expected && std::chrono::steady_clock::now() < deadline) {
    usleep(1000);
    // A failed read counts as not there yet and is retried.
    content = files::ReadFile(path, 1 << 20).value_or("");
  }
  // Size 0 shows that the length came from reading, not from the file's status.
  EXPECT_EQ(testing_support::StatusOf(path).st_size, 0);
  EXPECT_EQ(content, expected);
  // 9026 bytes exceed 9000, so the limit still holds on a file that reports size 0.
  EXPECT_EQ(errorOf(files::ReadFile(path, 9000)),
            "read " + path + ": file too large (more than 9000 bytes)");
  // Kills the sleeping child and reaps it.
  kill(child.Pid(), SIGKILL);
  child.Wait();
}

TEST(ReadFile, FailuresNameTheOperationAndThePath) {
  TempDir dir;
  EXPECT_EQ(errorOf(files::ReadFile(dir / "missing", 10)),
            "open " + (dir / "missing") + ": no such file or directory");
  // Opening a directory succeeds, so the failure comes at the read and names "read".
  EXPECT_EQ(errorOf(files::ReadFile(dir.Path(), 10)), "read " + dir.Path() + ": is a directory");
}

}  // namespace
