#pragma once

namespace testing_support {

// Makes every write to a descriptor from `lowest` on (write, pwrite and their vector forms) return
// 0 in this process and the programs it runs, as a device that takes nothing and reports no error
// does: by default the descriptors above standard error, with 1 standard output and standard
// error too. Gives false where the system cannot filter system calls (under an emulator).
bool MakeWritesTakeNothing(unsigned lowest = 3);

// Makes every call of the system call `number` (SYS_...) fail with `error`, without being made, in
// this process and the programs it runs. Gives false where the system cannot filter system calls.
bool MakeSystemCallFail(unsigned number, int error);

}  // namespace testing_support
