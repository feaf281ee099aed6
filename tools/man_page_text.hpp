#pragma once

#include <string>
#include <string_view>

#include "internal/cmdline/command.hpp"
#include "internal/config/config.hpp"

namespace docs {

// What the manual page needs beyond the command records and the board's paths.
struct ManPageFacts {
  std::string_view version;      // the program's version, shown in the page's footer
  std::string_view date;         // the page's date, YYYY-MM-DD
  std::string_view examplesDir;  // where the package installs the example board
};

// The manual page drusk-control(1) in roff: the commands from `root` (registered, with the
// parser's own commands added), the files from `cfg`.
std::string DruskControlManPage(const cmdline::Command& root, const config::Config& cfg,
                                const ManPageFacts& facts);

}  // namespace docs
