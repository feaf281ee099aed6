/*
 * Turns command-line words and model results into values, or into a fatal end of the process, and
 * prints the values of get commands. Each OrExit parser goes through parsedOrExit, which either
 * returns the parsed value or calls FatalWith. Printing flushes standard output at once, so a
 * failed write is reported by the command that made it.
 */
#include "internal/user/cli/handler.hpp"

#include <cerrno>
#include <cstdio>
#include <expected>

#include "internal/util/strconv.hpp"
#include "internal/util/system_error.hpp"

namespace cli {

// The fatal line is the message, one space, then the error's text.
void FatalWith(std::string_view message, const util::Error& error) {
  files::Fatal(std::string(message) + " " + error.text);
}

// The prefix that ValueOrExit puts before a model error; its closing colon leads into the error
// text.
std::string OperationFailed(std::string_view command) {
  return "При выполнении команды " + std::string(command) + " произошла ошибка:";
}

namespace {

// A failure ends the run with the fatal line that says `argumentName` could not be converted into
// `kind`.
template <typename T>
T parsedOrExit(std::expected<T, util::Error> parsed, std::string_view argumentName,
               std::string_view kind) {
  // FatalWith does not return, so the dereference below runs only on success.
  if (!parsed) {
    FatalWith(
        "Ошибка преобразования " + std::string(argumentName) + " в " + std::string(kind) + ":",
        parsed.error());
  }
  return *parsed;
}

}  // namespace

std::int64_t NumberOrExit(std::string_view argumentName, const std::string& argument) {
  return parsedOrExit(util::ParseInt64(argument), argumentName, "целое число");
}

std::uint8_t LevelOrExit(std::string_view argumentName, const std::string& argument) {
  // Words outside 0 to 255 fail the unsigned 8-bit parse and end the run.
  return parsedOrExit(util::ParseUint8(argument), argumentName, "целое число");
}

bool FlagOrExit(std::string_view argumentName, const std::string& argument) {
  return parsedOrExit(util::ParseBool(argument), argumentName, "bool");
}

void FlushOutputOrExit(std::string_view message) {
  errno = 0;  // an error that the flush does not repeat has no reason left to tell
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    // When the stream reports a failure without setting errno, EIO is given as the reason, so the
    // fatal line still names one.
    FatalWith(message, util::SystemError("write", "stdout", errno != 0 ? errno : EIO));
  }
}

void PrintValue(std::string_view text) {
  // The text is written with its length, so embedded NUL bytes are kept; the line break is written
  // before the flush checks them both.
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  FlushOutputOrExit("Ошибка при выводе значения:");
}

void PrintValue(bool flag) {
  PrintValue(std::string_view(flag ? "true" : "false"));
}

// Prints the level as a number, not as a character: level 7 prints "7".
void PrintValue(std::uint8_t level) {
  PrintValue(std::to_string(level));
}

}  // namespace cli
