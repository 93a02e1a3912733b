#include "io/anon_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace orv {
namespace {

constexpr mode_t private_mode = 0600;
constexpr std::int64_t freed_step = std::int64_t{2} << 20;

std::string temp_directory() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

}  // namespace

int anonymous_file(std::string& error) {
  const std::string dir = temp_directory();
  int fd = -1;
#if defined(O_TMPFILE)
  fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, private_mode);
  if (fd >= 0) return fd;
#endif
  // File systems without unnamed files: a named one, unlinked at once.
  std::string name = dir + "/.orv-spool-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = "Cannot create a temporary file in `" + dir + "`: " + std::strerror(errno);
    return -1;
  }
  ::unlink(name.c_str());
  return fd;
}

SentPages::SentPages(int file, int out) : file_(file), out_(out) {
  struct stat st {};
  if (::fstat(out, &st) != 0) return;
  to_pipe_ = S_ISFIFO(st.st_mode);
  enabled_ = to_pipe_ || S_ISREG(st.st_mode);
}

void SentPages::sent(std::int64_t end) {
  if (!enabled_) return;
  std::int64_t behind = 0;
  if (to_pipe_) {
    // Asked each time: the reader may have widened the pipe since.
    const int room = ::fcntl(out_, F_GETPIPE_SZ);
    if (room <= 0) return;
    behind = 2 * std::int64_t{room};
  }
  const std::int64_t upto = (end - behind) / freed_step * freed_step;
  if (upto <= freed_) return;
  int status = 0;
  do {
    status = ::fallocate(file_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, freed_, upto - freed_);
  } while (status != 0 && errno == EINTR);
  if (status != 0) {
    enabled_ = false;  // not on this file system: the pages stay until the file is closed
    return;
  }
  freed_ = upto;
}

}  // namespace orv
