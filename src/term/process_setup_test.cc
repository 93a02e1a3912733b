#include "term/process_setup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "term/process_setup_testing.h"

namespace orv {
namespace {

// Runs `body` in a child process and returns its exit status (-1 when it did not exit).
template <typename F>
int in_child(F body) {
  const pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool is_dev_null(int fd) {
  struct stat st {};
  struct stat null {};
  return fstat(fd, &st) == 0 && stat("/dev/null", &null) == 0 && S_ISCHR(st.st_mode) &&
         st.st_rdev == null.st_rdev;
}

// Each combination of closed standard descriptors: the closed ones come back on
// /dev/null, the open ones are left alone, and the next file opened is not one of them.
TEST(ProcessSetup, ClosedStandardDescriptorsAreOpenedOnDevNull) {
  for (int closed = 1; closed < 8; ++closed) {
    SCOPED_TRACE(closed);
    const int status = in_child([closed] {
      for (int fd = 0; fd <= 2; ++fd) {
        if ((closed & (1 << fd)) != 0) close(fd);
      }
      if (!open_standard_descriptors()) return 10;
      for (int fd = 0; fd <= 2; ++fd) {
        if ((closed & (1 << fd)) != 0 && !is_dev_null(fd)) return 20 + fd;
        if (standard_descriptor_was_closed(fd) != ((closed & (1 << fd)) != 0)) return 40 + fd;
      }
      const int next = open("/dev/null", O_RDONLY);
      return next > 2 ? 0 : 30;
    });
    EXPECT_EQ(status, 0);
  }
}

TEST(ProcessSetup, RunIsNonDumpableOnceForbidden) {
  const int status = in_child([] {
    if (core_dumps_forbidden()) return 1;  // a test process starts dumpable
    if (!forbid_core_dumps()) return 2;
    return core_dumps_forbidden() ? 0 : 3;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace orv
