// drusk-control-docs OUTDIR VERSION DATE EXAMPLESDIR: writes the manual page and the completion
// scripts of drusk-control into OUTDIR at build time. It registers the commands as start-up does
// and asks the same `completion` commands for the scripts, so the documents match the program;
// it reads no board file, which is why it runs on a build machine. Never installed.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "internal/cmdline/builtin_commands.hpp"
#include "internal/cmdline/execute.hpp"
#include "internal/config/config.hpp"
#include "internal/user/cli/cli.hpp"
#include "tools/man_page_text.hpp"

namespace {

bool failed(const std::string& path) {
  std::fprintf(stderr, "drusk-control-docs: %s: %s\n", path.c_str(), std::strerror(errno));
  return false;
}

bool writeText(const std::string& path, std::string_view text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return failed(path);
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) != 0 || !written) return failed(path);
  return true;
}

// What `drusk-control completion SHELL` prints, written to `path`.
bool writeCompletion(const std::string& path, const std::string& shell) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return failed(path);
  const std::vector<std::string> args{"completion", shell};
  const bool ran = cmdline::Execute(cli::RootCmd, args, {file, stderr}).has_value();
  const bool written = std::ferror(file) == 0;
  if (std::fclose(file) != 0 || !written) return failed(path);
  return ran;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: drusk-control-docs OUTDIR VERSION DATE EXAMPLESDIR\n", stderr);
    return 2;
  }
  const std::string out = argv[1];
  cli::RegisterCommands();
  cmdline::AddBuiltinCommands(cli::RootCmd);
  const docs::ManPageFacts facts{argv[2], argv[3], argv[4]};
  const bool ok =
      writeText(out + "/drusk-control.1",
                docs::DruskControlManPage(cli::RootCmd, config::DefaultConfig(), facts)) &&
      writeCompletion(out + "/drusk-control.bash", "bash") &&
      writeCompletion(out + "/_drusk-control", "zsh") &&
      writeCompletion(out + "/drusk-control.fish", "fish");
  return ok ? 0 : 1;
}
