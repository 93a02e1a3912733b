// Writing a whole buffer to a descriptor, through short writes and interrupted calls.
#pragma once

#include <cstdint>
#include <string_view>

namespace orv {

// write(2) until all of `data` is out: 0, or the errno of the failure (EIO for a write
// that took nothing).
int write_fd(int fd, std::string_view data);

// The same with pwrite(2) from `offset` on.
int pwrite_fd(int fd, std::string_view data, std::int64_t offset);

}  // namespace orv
