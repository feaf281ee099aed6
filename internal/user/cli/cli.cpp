#include "internal/user/cli/cli.hpp"

#include "internal/cmdline/execute.hpp"

namespace cli {

namespace {

cmdline::Command root{.use = "drusk-control"};

}  // namespace

DruskControlModel* Model = nullptr;

cmdline::Command& RootCmd = root;

void Start(std::span<const std::string> args) {
  (void)cmdline::Execute(RootCmd, args);
}

}  // namespace cli
