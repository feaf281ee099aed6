/*
 * Gives tests file helpers built on POSIX calls and std::filesystem, not on the program's code.
 * Failures are reported through gtest; ContentOf returns its errors instead, for callers that
 * expect failure.
 */
#include "tests/support/files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace testing_support {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "drusk-test-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in the string's own buffer, so path_ gets the created name.
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing.
  fs::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, const std::string& content, mode_t mode) {
  fs::create_directories(fs::path(path).parent_path());
  std::FILE* file = std::fopen(path.c_str(), "wb");
  // These ASSERTs return from this function only; the calling test continues with a fatal failure
  // recorded.
  ASSERT_NE(file, nullptr) << path;
  ASSERT_EQ(std::fwrite(content.data(), 1, content.size(), file), content.size()) << path;
  ASSERT_EQ(std::fclose(file), 0) << path;
  // An explicit chmod gives the exact mode, which fopen's creation mode, filtered by the umask,
  // would not.
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

std::expected<std::string, std::string> ContentOf(const std::string& path) {
  // O_NONBLOCK keeps opening a FIFO from waiting for a writer.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::unexpected("open " + path + ": " + std::strerror(errno));
  std::string content;
  char block[65536];
  ssize_t got = 0;
  // Stops as soon as the content passes the limit, so at most one block more than
  // kMaxTestFileBytes is held.
  while (content.size() <= kMaxTestFileBytes && (got = read(fd, block, sizeof block)) > 0) {
    content.append(block, static_cast<std::size_t>(got));
  }
  // Saved before close, which may change errno.
  const int error = errno;
  close(fd);
  if (got < 0) return std::unexpected("read " + path + ": " + std::strerror(error));
  if (content.size() > kMaxTestFileBytes) return std::unexpected("read " + path + ": too large");
  return content;
}

std::string ReadFile(const std::string& path) {
  auto content = ContentOf(path);
  if (!content) {
    ADD_FAILURE() << content.error();
    return "";
  }
  return *content;
}

struct stat StatusOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status;
}

struct stat LinkStatusOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status;
}

bool Exists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

std::string ListDirectory(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::string listing;
  for (const auto& name : names) listing += name + "\n";
  return listing;
}

void FillFileSystem(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  // Unbuffered, so each fwrite reaches the file system and the loop ends on the first short write.
  std::setvbuf(file, nullptr, _IONBF, 0);
  const std::string block(4096, 'x');
  while (std::fwrite(block.data(), 1, block.size(), file) == block.size()) {
  }
  std::fputc('x', file);  // fill the last partial page too
  std::fclose(file);
}

void CopyExampleBoard(const std::string& root) {
  // DRUSK_SOURCE_DIR comes from the build; existing files under root are overwritten.
  fs::copy(fs::path(DRUSK_SOURCE_DIR) / "examples/board", root,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  fs::create_directories(fs::path(root) / "run");
}

}  // namespace testing_support
