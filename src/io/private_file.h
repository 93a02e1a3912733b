// Files that hold the credentials code, the session log and the report: never reached
// through a symbolic link, and an existing one used only when it is a regular file of
// the user running orv, which is then made 0600. In a directory others may write to, a
// file planted there beforehand can neither be read by its planter nor redirect the
// writes.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace orv {

inline constexpr mode_t private_file_mode = 0600;

// Whether the file `st` describes belongs to the user running orv; with `or_root`, a
// file of root's counts too (a file only read, whose contents root could set anyway).
bool owned_by_running_user(const struct stat& st, bool or_root = false);

// "" when `path` may be used (absent, or a regular file owned by the running user);
// otherwise why not (and what to do), as a few words to follow the file's name.
std::string private_file_refusal(const std::string& path);
// The same for a file as lstat (or fstatat without following) describes it.
std::string private_file_refusal(const struct stat& st);

// Opens `path` for appending, creating it with mode 0600, under the rule above; an
// existing file is set to 0600 and, with `truncate`, emptied only once it has passed.
// -1 when refused or not opened; `error` then holds the refusal or the system's message.
int open_private_file(const std::string& path, bool truncate, std::string& error);

}  // namespace orv
