#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// How long a run that ought to end at once may take before WaitAtMost calls it hung: ample even
// under an emulator on a busy machine.
inline constexpr std::chrono::milliseconds kHang{30000};

class TempDir;

// What a finished process left behind.
struct Outcome {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or -1 when the process did not exit normally
};

// A process that runs on its own until Wait collects what it left behind.
class StartedProcess {
 public:
  StartedProcess(pid_t pid, std::unique_ptr<TempDir> streams);
  StartedProcess(StartedProcess&&) noexcept;
  StartedProcess& operator=(StartedProcess&&) noexcept;
  ~StartedProcess();

  pid_t Pid() const { return pid_; }
  // Whether the process has ended, without collecting it.
  bool Ended() const;
  // Waits until the process's standard error holds `text`, for at most `limit`, and gives whether
  // it came; gives up early when the process ends without it.
  bool AwaitError(std::string_view text, std::chrono::milliseconds limit) const;
  // Waits until the process waits for a lock (flock) that another holds, for at most `limit`, and
  // gives whether it came; gives up early when the process ends.
  bool AwaitLockWait(std::chrono::milliseconds limit) const;
  // Waits for the process to end; call it once.
  Outcome Wait();
  // Waits like Wait, but kills a process still running after `limit` (its status is then -1), so
  // that a hang fails the test instead of stalling it.
  Outcome WaitAtMost(std::chrono::milliseconds limit);

 private:
  pid_t pid_;
  std::unique_ptr<TempDir> streams_;
};

// What a started process inherits besides its arguments, as a careless parent may leave it.
struct Inheritance {
  bool closedErrorPipe = false;     // standard error a pipe that no one reads
  std::vector<int> blockedSignals;  // blocked, and ignored
};

// Starts `executable` with `args` (the program name excluded) and returns at once.
StartedProcess StartProcess(const std::string& executable, const std::vector<std::string>& args,
                            const Inheritance& inheritance = {});

// Runs `executable` with `args` (the program name excluded) and waits for it.
Outcome RunProcess(const std::string& executable, const std::vector<std::string>& args);

// Starts drusk-control with its eight paths placed under `root` and returns at once.
StartedProcess StartTool(const std::string& root, const std::vector<std::string>& args,
                         const Inheritance& inheritance = {});

// Starts `executable`, a program of this build, with `args` and returns at once; under a cross
// build through the emulator, since the build machine cannot run the program itself.
StartedProcess StartBuiltProgram(const std::string& executable,
                                 const std::vector<std::string>& args,
                                 const Inheritance& inheritance = {});

// Runs `executable`, a program of this build, with `args` and waits for it.
Outcome RunBuiltProgram(const std::string& executable, const std::vector<std::string>& args);

// Writes an executable script at `path` that runs drusk-control on the board under `root` with
// the script's own arguments, as the program installed on that board would run.
void WriteToolScript(const std::string& path, const std::string& root);

// Whether programs of this build run through an emulator (a cross build).
bool UnderEmulator();

// Runs drusk-control with its eight paths placed under `root`.
Outcome RunTool(const std::string& root, const std::vector<std::string>& args);

// Runs drusk-control like RunTool, started through `wrapper`: a program and its arguments, such
// as setpriv's, that then runs the words after them.
Outcome RunToolThrough(const std::vector<std::string>& wrapper, const std::string& root,
                       const std::vector<std::string>& args);

}  // namespace testing_support
