// orv: hands the arguments and the real terminal to the driver.
#include <string>
#include <vector>

#include "cli/driver.h"
#include "cli/driver_status.h"
#include "codec/random_source.h"
#include "format/datetime.h"
#include "io/env.h"
#include "term/process_setup.h"
#include "term/std_terminal.h"

int main(int argc, char** argv) {
  // Before any file is opened: a closed descriptor 0, 1 or 2 would be given to it.
  if (!orv::open_standard_descriptors()) return orv::exit_status::abnormal;
  orv::forbid_core_dumps();
  orv::StdTerminal terminal;
  orv::SystemClock clock;
  orv::ClockRandom random;
  orv::DriverEnv env{orv::abspath(), clock, random};
  const std::vector<std::string> args(argv + 1, argv + argc);
  return orv::run_driver(args, terminal, env);
}
