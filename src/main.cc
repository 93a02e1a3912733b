// orv: hands the arguments and the real terminal to the driver.
#include <unistd.h>

#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli/driver.h"
#include "cli/driver_status.h"
#include "codec/random_source.h"
#include "format/datetime.h"
#include "io/env.h"
#include "io/exit_cleanup.h"
#include "term/process_setup.h"
#include "term/std_terminal.h"

namespace {

int run(int argc, char** argv) {
  orv::StdTerminal terminal;
  orv::SystemClock clock;
  orv::ClockRandom random;
  orv::DriverEnv env{orv::abspath(), clock, random};
  const std::vector<std::string> args(argv + 1, argv + argc);
  return orv::run_driver(args, terminal, env);
}

// Memory ran out where the driver could not say so itself (setting up, or its own
// message): the terminal is restored by now; one line with no allocation.
int out_of_memory() {
  orv::remove_temp_files();
  const std::string_view line = orv::out_of_memory_message;
  const ssize_t rc = ::write(STDERR_FILENO, line.data(), line.size());
  const ssize_t lf = ::write(STDERR_FILENO, "\n", 1);
  static_cast<void>(rc + lf);
  return orv::exit_status::abnormal;
}

}  // namespace

int main(int argc, char** argv) {
  // Before any file is opened: a closed descriptor 0, 1 or 2 would be given to it.
  if (!orv::open_standard_descriptors()) return orv::exit_status::abnormal;
  orv::forbid_core_dumps();
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    return out_of_memory();
  }
}
