#pragma once

#include <string_view>

namespace files {

// Writes "YYYY/MM/DD hh:mm:ss <message>" (local time) and a line break, unless the message already
// ends with one, to standard error and ends the process with exit status 1; with a fatal sink
// installed, hands the line to the sink instead.
[[noreturn]] void Fatal(std::string_view message);

// Takes Fatal's finished line in place of standard error and the exit, for tests and fuzzers that
// run handlers in one process. It must not return (it may unwind); if it does, the process ends
// with status 1.
using FatalSink = void (*)(std::string_view line);

// Installs `sink` for later Fatal calls (null restores writing and exiting) and gives the one it
// replaces.
FatalSink SetFatalSink(FatalSink sink);

// From now on, a failed allocation anywhere writes the fatal line of `message` (without
// allocating; a message longer than 256 bytes is cut) and ends the process with status 1, where
// it would otherwise end in an abort. The message's text must outlive the process: a literal.
void FailOnAllocationFailure(std::string_view message);

}  // namespace files
