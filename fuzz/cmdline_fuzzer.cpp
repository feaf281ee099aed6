// Any argument vector (the input split at NUL bytes, after a first byte that picks which model
// operations fail) runs through the commands, registered as the program registers them, against
// a stub model and stub board choices, and ends as the program would: normally, for exit status
// 0 or (a command line refused) 2, or through one fatal line, for status 1.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.hpp"
#include "fuzz/stub_model.hpp"
#include "internal/cmdline/execute.hpp"
#include "internal/files/fatal.hpp"
#include "internal/user/cli/cli.hpp"
#include "tests/support/fatal.hpp"

namespace {

using fuzzing::Require;

// Thrown by the fatal sink in place of ending the process, so that the next input can run.
struct FatalExit {
  std::string line;
};

[[noreturn]] void unwind(std::string_view line) {
  throw FatalExit{std::string(line)};
}

fuzzing::StubModel stub;
fuzzing::StubChoices choices;
std::FILE* devNull = nullptr;

// The words after the program name: the pieces between NUL bytes, none for no bytes.
std::vector<std::string> argsOf(std::string_view bytes) {
  std::vector<std::string> args;
  if (bytes.empty()) return args;
  for (std::size_t start = 0; start <= bytes.size();) {
    const std::size_t end = std::min(bytes.find('\0', start), bytes.size());
    args.emplace_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  files::SetFatalSink(unwind);
  // Get commands print their value on standard output; libFuzzer reports on standard error.
  devNull = std::fopen("/dev/null", "w");
  Require(devNull != nullptr && std::freopen("/dev/null", "w", stdout) != nullptr,
          "/dev/null opens for writing");
  cli::Model = &stub;
  cli::Choices = &choices;
  cli::RegisterCommands();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzzing::Text(data, size);
  stub.SetFailures(input.empty() ? 0 : static_cast<std::uint8_t>(input[0]));
  const std::vector<std::string> args = argsOf(input.substr(input.empty() ? 0 : 1));
  try {
    (void)cmdline::Execute(cli::RootCmd, args, cmdline::Streams{devNull, devNull});
  } catch (const FatalExit& exit) {
    const auto message = testing_support::FatalLineMessage(exit.line);
    Require(message && !message->empty(), "a failure ends in one fatal line", exit.line);
  }
  return 0;
}
