/*
 * Loops over write(2) and pwrite(2) until a whole buffer is out, retrying interrupted calls and
 * returning the errno of other failures. Bytes written before a failure stay written, and their
 * count is not reported.
 */
#include "io/fd_write.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace orv {

int write_fd(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int write_file_fd(int fd, std::string_view data) {
  while (!data.empty()) {
    const std::size_t n = std::min(data.size(), file_write_piece);
    // 600 KiB goes out as pieces of 256, 256 and 88 KiB.
    if (const int err = write_fd(fd, data.substr(0, n))) return err;
    data.remove_prefix(n);
  }
  return 0;
}

int pwrite_fd(int fd, std::string_view data, std::int64_t offset) {
  while (!data.empty()) {
    const ssize_t n = ::pwrite(fd, data.data(), data.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    data.remove_prefix(static_cast<std::size_t>(n));
    offset += n;
  }
  return 0;
}

}  // namespace orv
