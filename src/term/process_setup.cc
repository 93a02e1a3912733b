#include "term/process_setup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace orv {
namespace {

// The standard descriptors that were closed when the process started (bit fd).
unsigned closed_at_start = 0;

}  // namespace

bool open_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    closed_at_start |= 1U << fd;
    // The lowest free number is taken, and every lower one is open by now: it is `fd`.
    const int opened = ::open("/dev/null", O_RDWR | O_NOCTTY);
    if (opened != fd) {
      if (opened >= 0) ::close(opened);
      return false;
    }
  }
  return true;
}

bool standard_descriptor_was_closed(int fd) {
  return fd >= STDIN_FILENO && fd <= STDERR_FILENO && (closed_at_start & (1U << fd)) != 0;
}

bool forbid_core_dumps() {
#if defined(__linux__)
  return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
#else
  return false;
#endif
}

}  // namespace orv
