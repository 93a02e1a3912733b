/*
 * Copies the start of a file into any sink in pieces of at most 1 MiB, through the virtual
 * write().
 */
#include "io/output_sink.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace orv {

bool OutputSink::write_from(int fd, std::int64_t n, bool /*give_back*/) {
  constexpr std::size_t chunk = std::size_t{1} << 20;
  const auto buffer = std::make_unique_for_overwrite<char[]>(chunk);
  std::int64_t at = 0;
  while (at < n) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(n - at, chunk));
    // The explicit offset leaves the descriptor's own position unmoved; a short read just makes
    // another pass.
    const ssize_t got = ::pread(fd, buffer.get(), want, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    // Zero means the file ends before `n`; earlier pieces stay written.
    if (got <= 0) return false;  // a file of our own that cannot be read back
    if (!write(std::string_view(buffer.get(), static_cast<std::size_t>(got)))) return false;
    at += got;
  }
  return true;
}

}  // namespace orv
