#pragma once

namespace testing_support {

// Makes every write to a descriptor above standard error (write, pwrite and their vector forms)
// return 0 in this process and the programs it runs, as a device that takes nothing and reports
// no error does. Gives false where the system cannot filter system calls (under an emulator).
bool MakeWritesTakeNothing();

}  // namespace testing_support
