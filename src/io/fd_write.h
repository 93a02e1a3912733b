// Writing a whole buffer to a descriptor, through short writes and interrupted calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orv {

// The most one write(2) gives a regular file. The page cache here takes writes of
// 256 KiB four to eight times faster than writes of 1 MiB or more, whose large pages come
// slowly (about 0.25 s against 1 to 2 s per GiB); a pipe is written in larger blocks.
inline constexpr std::size_t file_write_piece = std::size_t{256} << 10;

// write(2) until all of `data` is out: 0, or the errno of the failure (EIO for a write
// that took nothing).
int write_fd(int fd, std::string_view data);
// write_fd() for a regular file: at most file_write_piece bytes a call.
int write_file_fd(int fd, std::string_view data);

// The same with pwrite(2) from `offset` on.
int pwrite_fd(int fd, std::string_view data, std::int64_t offset);

}  // namespace orv
