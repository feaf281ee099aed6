#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "internal/cmdline/command.hpp"
#include "internal/files/fatal.hpp"
#include "internal/util/error.hpp"

namespace cli {

// Ends the process with the fatal line "<message> <error>".
[[noreturn]] void FatalWith(std::string_view message, const util::Error& error);

std::string OperationFailed(std::string_view command);

// The value of a model operation, or the end of the process with the command's failure message.
template <typename T>
T ValueOrExit(const cmdline::Call& call, std::expected<T, util::Error> result) {
  if (!result) FatalWith(OperationFailed(call.command.Name()), result.error());
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

// The argument read as a signed 64-bit decimal, or the end of the process with the message
// naming the argument.
std::int64_t NumberOrExit(std::string_view argumentName, const std::string& argument);

// The argument read as a flag ("1", "t", "true", "0", "f", "false" and their capitals), or the end
// of the process with the message naming the argument.
bool FlagOrExit(std::string_view argumentName, const std::string& argument);

// The argument read as a kernel log level (an unsigned 8-bit decimal), or the end of the process
// with the message naming the argument.
std::uint8_t LevelOrExit(std::string_view argumentName, const std::string& argument);

// Ends the process with the fatal line "<message> write stdout: <reason>" unless all that was
// written to standard output has reached it: a script that reads the output must not take a lost
// value or a truncated completion script for a whole one.
void FlushOutputOrExit(std::string_view message);

// Prints a get command's value and a line break on standard output, and flushes it.
void PrintValue(std::string_view text);
void PrintValue(bool flag);
void PrintValue(std::uint8_t level);

}  // namespace cli
