#pragma once

#include <string>
#include <vector>

namespace testing_support {

// What a finished process left behind.
struct Outcome {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or -1 when the process did not exit normally
};

// Runs `executable` with `args` (the program name excluded) and waits for it.
Outcome RunProcess(const std::string& executable, const std::vector<std::string>& args);

// Runs `executable`, a program of this build, with `args`; under a cross build through the
// emulator, since the build machine cannot run the program itself.
Outcome RunBuiltProgram(const std::string& executable, const std::vector<std::string>& args);

// Writes an executable script at `path` that runs drusk-control on the board under `root` with
// the script's own arguments, as the program installed on that board would run.
void WriteToolScript(const std::string& path, const std::string& root);

// Runs drusk-control with its eight paths placed under `root`.
Outcome RunTool(const std::string& root, const std::vector<std::string>& args);

}  // namespace testing_support
