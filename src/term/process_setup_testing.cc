/*
 * Asks Linux for the process's dumpable flag; other systems always answer false.
 */
#include "term/process_setup_testing.h"

#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace orv {

bool core_dumps_forbidden() {
#if defined(__linux__)
  return ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
#else
  return false;
#endif
}

}  // namespace orv
