#include <span>
#include <string>

#include "internal/user/cli/cli.hpp"
#include "internal/user/cli/completion.hpp"
#include "internal/user/cli/handler.hpp"
#include "internal/util/strconv.hpp"

namespace cli {

namespace {

constexpr std::uint8_t kMaxLogLevel = 7;

// The kernel knows the levels 0 to 7; the parser refuses anything else before the handler runs.
std::expected<void, util::Error> validateLogLevel(const cmdline::Command&,
                                                  std::span<const std::string> args) {
  if (args.empty()) return util::Fail("требуется указать уровень логирования");
  const auto level = util::ParseUint8(args[0]);
  if (!level || *level > kMaxLogLevel)
    return util::Fail("недопустимый уровень логирования: " + args[0]);
  return {};
}

// The validator has accepted the level already; the handler still checks what it reads rather
// than trust a check made elsewhere.
std::expected<void, util::Error> run(const cmdline::Call& call) {
  const std::uint8_t level = LevelOrExit("log-level", call.args[0]);
  ValueOrExit(call, Model->SetKernelLogLevel(level));
  return {};
}

cmdline::Command record{
    .use = "set-kernel-log-level [log-level]",
    .shortHelp = "Устанавливает уровень логирования ядра Linux",
    .args = validateLogLevel,
    .run = run,
    .writes = true,
    .complete = AtPosition(0, LogLevelCandidates),
};

}  // namespace

cmdline::Command& CmdSetKernelLogLevel = record;

}  // namespace cli
