#pragma once

namespace files {

// Puts streams of our own in the place of stdout and stderr, over the same descriptors, whose
// writes end on the first failure, and on a write that the system answers with 0 (no byte taken,
// no error) as an input/output error, leaving the stream's error state set; the C library's own
// would call write for ever. Output to a terminal stays line-buffered, standard error unbuffered.
// Call it once, before anything is written.
void GuardStandardStreams();

}  // namespace files
