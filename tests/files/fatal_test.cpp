#include "internal/files/fatal.hpp"

#include <cstddef>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/fatal.hpp"

namespace {

struct Unwound {
  std::string line;
};

[[noreturn]] void unwind(std::string_view line) {
  throw Unwound{std::string(line)};
}

TEST(Fatal, WritesOneLineAndEndsWithStatusOne) {
  EXPECT_EXIT(files::Fatal("Ошибка: нет файла"), testing::ExitedWithCode(1),
              "^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} Ошибка: нет файла\n$");
  EXPECT_EXIT(files::Fatal("ends with a break\n"), testing::ExitedWithCode(1),
              " ends with a break\n$");
}

// A sink takes the same line in place of standard error and the exit; removing it restores both.
TEST(Fatal, AnInstalledSinkTakesTheLine) {
  ASSERT_EQ(files::SetFatalSink(unwind), nullptr);
  std::string line;
  try {
    files::Fatal("сбой");
  } catch (const Unwound& unwound) {
    line = unwound.line;
  }
  EXPECT_EQ(testing_support::FatalMessage(line), "сбой");
  EXPECT_EQ(files::SetFatalSink(nullptr), unwind);
  EXPECT_EXIT(files::Fatal("x"), testing::ExitedWithCode(1), " x\n$");
}

// A sink that returns does not let the caller go on past a fatal failure.
TEST(Fatal, ASinkThatReturnsStillEndsTheProcess) {
  EXPECT_EXIT(
      {
        files::SetFatalSink([](std::string_view) {});
        files::Fatal("x");
      },
      testing::ExitedWithCode(1), "^$");
}

// The standard new-handler would throw std::bad_alloc, and nothing catching it, abort.
TEST(Fatal, AFailedAllocationEndsWithTheFatalLine) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reports an impossible allocation itself";
#endif
  volatile std::size_t impossible = std::size_t{1} << 62;
  EXPECT_EXIT(
      {
        files::FailOnAllocationFailure("out of memory");
        (void)::operator new(impossible);
      },
      testing::ExitedWithCode(1),
      "^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} out of memory\n$");
}

}  // namespace
