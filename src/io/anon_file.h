// Unlinked temporary files for data that has to be read more than once or corrected
// before it goes on: standard input copied for the pack readers, a container built for
// a pipe, and the coded packs of a stream waiting for their heads. Such a file has no
// name, so no way out of the run can leave it behind.
#pragma once

#include <string>

namespace orv {

// A new file open for reading and writing in $TMPDIR (or /tmp), with no name. Returns
// its descriptor, or -1 with `error` set to the cause.
int anonymous_file(std::string& error);

}  // namespace orv
