#include "internal/user/cli/handler.hpp"

#include <cerrno>
#include <cstdio>

#include "internal/util/strconv.hpp"
#include "internal/util/system_error.hpp"

namespace cli {

void FatalWith(std::string_view message, const util::Error& error) {
  util::Fatal(std::string(message) + " " + error.text);
}

std::string OperationFailed(std::string_view command) {
  return "При выполнении команды " + std::string(command) + " произошла ошибка:";
}

std::int64_t NumberOrExit(std::string_view argumentName, const std::string& argument) {
  const auto number = util::ParseInt64(argument);
  if (!number) {
    FatalWith("Ошибка преобразования " + std::string(argumentName) + " в целое число:",
              number.error());
  }
  return *number;
}

std::uint8_t LevelOrExit(std::string_view argumentName, const std::string& argument) {
  const auto level = util::ParseUint8(argument);
  if (!level) {
    FatalWith("Ошибка преобразования " + std::string(argumentName) + " в целое число:",
              level.error());
  }
  return *level;
}

bool FlagOrExit(std::string_view argumentName, const std::string& argument) {
  const auto flag = util::ParseBool(argument);
  if (!flag)
    FatalWith("Ошибка преобразования " + std::string(argumentName) + " в bool:", flag.error());
  return *flag;
}

// A script that reads the value must not take a lost value for an empty one: a failed write
// (a full disk behind the redirection, a closed descriptor) ends the run with status 1.
void PrintValue(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    FatalWith("Ошибка при выводе значения:", util::SystemError("write", "stdout", errno));
  }
}

void PrintValue(bool flag) {
  PrintValue(std::string_view(flag ? "true" : "false"));
}

void PrintValue(std::uint8_t level) {
  PrintValue(std::to_string(level));
}

}  // namespace cli
