/*
 * Runs programs for tests and collects what they leave behind. Everything ends in StartProcess,
 * which forks, sends standard output and error to files in a temporary directory owned by the
 * StartedProcess, and execs. The Await methods poll every 20 ms with waitid and WNOWAIT, so the
 * process stays unreaped until Wait. Wait reaps it exactly once and reads both files. The command
 * builders prefix the emulator's words in a cross build and the board root for drusk-control.
 */
#include "tests/support/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "tests/support/files.hpp"

namespace testing_support {

namespace {

// The words that run `executable`, a program of this build, with `args`: first the emulator's
// words from CMAKE_CROSSCOMPILING_EMULATOR, none in a native build.
std::vector<std::string> builtProgramCommand(const std::string& executable,
                                             const std::vector<std::string>& args = {}) {
  // DRUSK_EMULATOR comes from the build and expands to zero or more string initialisers.
  std::vector<std::string> command{DRUSK_EMULATOR};
  command.push_back(executable);
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

// The words that run drusk-control on the board under `root` with `args`.
std::vector<std::string> toolCommand(const std::string& root,
                                     const std::vector<std::string>& args = {}) {
  std::vector<std::string> rootAndArgs{root};
  rootAndArgs.insert(rootAndArgs.end(), args.begin(), args.end());
  return builtProgramCommand(DRUSK_ROOTED_EXE, rootAndArgs);
}

StartedProcess startCommand(const std::vector<std::string>& command,
                            const Inheritance& inheritance = {}) {
  // The first word is the executable and the rest are its arguments.
  return StartProcess(command.front(), {command.begin() + 1, command.end()}, inheritance);
}

// `words` as one shell command line, each word in single quotes.
std::string shellCommandLine(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    line += '\'';
    // Each quote closes the quoting, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    for (const char c : word) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += '\'';
  }
  return line;
}

// In the child: gives it what `inheritance` says, on top of `err` as standard error.
bool inherit(const Inheritance& inheritance, int err) {
  int pipeEnds[2];
  // The read end is closed at once, so a write to standard error finds no reader.
  if (inheritance.closedErrorPipe) {
    if (pipe(pipeEnds) != 0) return false;
    close(pipeEnds[0]);
    err = pipeEnds[1];
  }
  sigset_t blocked;
  sigemptyset(&blocked);
  for (const int number : inheritance.blockedSignals) {
    sigaddset(&blocked, number);
    // Each signal is both ignored and blocked, as a careless parent may leave it.
    signal(number, SIG_IGN);
  }
  // A file-backed standard error is still opened, so that Wait finds it.
  return sigprocmask(SIG_BLOCK, &blocked, nullptr) == 0 && dup2(err, 2) == 2;
}

}  // namespace

StartedProcess::StartedProcess(pid_t pid, std::unique_ptr<TempDir> streams)
    : pid_(pid), streams_(std::move(streams)) {}
StartedProcess::StartedProcess(StartedProcess&&) noexcept = default;
StartedProcess& StartedProcess::operator=(StartedProcess&&) noexcept = default;
StartedProcess::~StartedProcess() = default;

bool StartedProcess::Ended() const {
  siginfo_t info{};
  // WNOHANG returns at once and WNOWAIT leaves the process for Wait to reap. si_pid stays zero
  // when nothing has ended, hence the pid check.
  return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid_;
}

bool StartedProcess::AwaitError(std::string_view text, std::chrono::milliseconds limit) const {
  const auto holdsText = [&] {
    return ContentOf(*streams_ / "err").value_or("").find(text) != std::string::npos;
  };
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!holdsText()) {
    // Once ended, the process writes nothing more.
    if (Ended()) return holdsText();
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool StartedProcess::AwaitLockWait(std::chrono::milliseconds limit) const {
  // A request that waits is listed in /proc/locks behind "->", with the pid that made it.
  const std::string pid = " " + std::to_string(pid_) + " ";
  const auto waits = [&] {
    const std::string locks = ContentOf("/proc/locks").value_or("");
    for (std::size_t start = 0; start < locks.size();) {
      std::size_t end = locks.find('\n', start);
      if (end == std::string::npos) end = locks.size();
      const std::string_view line(locks.data() + start, end - start);
      // Only "-> FLOCK" lines are considered, with this pid on the same line.
      if (line.find("-> FLOCK") != std::string_view::npos &&
          line.find(pid) != std::string_view::npos) {
        return true;
      }
      start = end + 1;
    }
    return false;
  };
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!waits()) {
    if (Ended() || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

Outcome StartedProcess::WaitAtMost(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!Ended() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // After SIGKILL, Wait reaps the process and reports status -1.
  if (!Ended()) kill(pid_, SIGKILL);
  return Wait();
}

Outcome StartedProcess::Wait() {
  int wstatus = 0;
  // A failed fork leaves pid_ negative, and a second Wait finds no child to reap.
  if (pid_ <= 0 || waitpid(pid_, &wstatus, 0) != pid_) {
    ADD_FAILURE() << "no process to wait for";
    return {};
  }
  Outcome outcome;
  // A process ended by a signal also gets -1.
  outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  // A process killed early may not have opened its streams yet.
  outcome.out = ContentOf(*streams_ / "out").value_or("");
  outcome.err = ContentOf(*streams_ / "err").value_or("");
  return outcome;
}

StartedProcess StartProcess(const std::string& executable, const std::vector<std::string>& args,
                            const Inheritance& inheritance) {
  // The directory lives as long as the StartedProcess, so the output files remain for Wait.
  auto streams = std::make_unique<TempDir>();
  const std::string outPath = *streams / "out";
  const std::string errPath = *streams / "err";
  // The argv pointers point into executable and args, which stay alive until execv copies them in
  // the child.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(executable.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    // Any failure in the child exits with 127, which Wait reports as the status.
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    if (!inherit(inheritance, err)) _exit(127);
    // execv does not search PATH, so executable must be a path.
    execv(executable.c_str(), argv.data());
    _exit(127);
  }
  if (pid < 0) ADD_FAILURE() << "fork failed";
  return StartedProcess(pid, std::move(streams));
}

Outcome RunProcess(const std::string& executable, const std::vector<std::string>& args) {
  return StartProcess(executable, args).Wait();
}

StartedProcess StartBuiltProgram(const std::string& executable,
                                 const std::vector<std::string>& args,
                                 const Inheritance& inheritance) {
  return startCommand(builtProgramCommand(executable, args), inheritance);
}

StartedProcess StartTool(const std::string& root, const std::vector<std::string>& args,
                         const Inheritance& inheritance) {
  return startCommand(toolCommand(root, args), inheritance);
}

Outcome RunBuiltProgram(const std::string& executable, const std::vector<std::string>& args) {
  return StartBuiltProgram(executable, args).Wait();
}

void WriteToolScript(const std::string& path, const std::string& root) {
  // The script appends "$@", so its own arguments follow the root.
  WriteFile(path, "#!/bin/sh\nexec " + shellCommandLine(toolCommand(root)) + " \"$@\"\n", 0755);
}

bool UnderEmulator() {
  // builtProgramCommand("") has one word of its own, so any more are the emulator's.
  return builtProgramCommand("").size() > 1;
}

Outcome RunTool(const std::string& root, const std::vector<std::string>& args) {
  return StartTool(root, args).Wait();
}

Outcome RunToolThrough(const std::vector<std::string>& wrapper, const std::string& root,
                       const std::vector<std::string>& args) {
  std::vector<std::string> command = wrapper;
  // The wrapper's words come first and run the whole tool command, emulator included.
  for (std::string& word : toolCommand(root, args)) command.push_back(std::move(word));
  return startCommand(command).Wait();
}

}  // namespace testing_support
