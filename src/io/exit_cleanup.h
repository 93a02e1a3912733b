// Temporary files to remove however the run ends, a crash included: each is a name in a
// directory held open, kept in plain storage that a signal handler may read.
#pragma once

#include <string_view>

namespace orv {

// Notes the file `name` in the directory `dir_fd` for removal; returns its slot, or -1
// when every slot is taken (the file is then removed only on the ordinary ways out).
int hold_temp_file(int dir_fd, std::string_view name);

// Forgets the file of `slot` (renamed into place or already removed). -1 is ignored.
void release_temp_file(int slot);

// Removes every file still held. Async-signal-safe.
void remove_temp_files();

}  // namespace orv
