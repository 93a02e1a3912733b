// What the process sets up for itself before it opens any file: standard descriptors
// that are sure to exist, and a memory that no core file or other user can read.
#pragma once

namespace orv {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no file the
// run opens later takes one of their numbers and receives screen text. False when
// one cannot be opened.
bool open_standard_descriptors();

// Whether standard descriptor `fd` (0, 1 or 2) was closed when open_standard_descriptors()
// ran: what the run would write to it goes nowhere, so data must not be sent there.
bool standard_descriptor_was_closed(int fd);

// No core file and no tracing by other users for the rest of the run: the password and
// the working key are in memory. False where the system refuses.
bool forbid_core_dumps();

}  // namespace orv
