// The whole run of orv: from the argument vector to the exit status, on a given console
// and key source, so that tests can run it in-process on an in-memory screen.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "codec/random_source.h"
#include "format/datetime.h"
#include "term/console.h"
#include "term/console_routes.h"

namespace orv {

// What the run takes from its surroundings besides the console and the keys.
struct DriverEnv {
  std::string program_path;  // the running executable's full path ("" when unknown)
  Clock& clock;              // dates and times of containers and reports
  RandomSource& random;      // the credentials' random number and the name filler
  // On one console (tests): the user can answer a question. The process's own routes
  // tell this themselves.
  bool terminal_to_ask = false;
  // Given to the report's output file (ops/safe_output.h, BeforeFinalCheck): called with
  // the report's path just before its last check and rename. orv gives none; tests
  // change the report there.
  std::function<void(const std::string& report)> before_report_check = {};
};

// The one line of a run that ran out of memory (exit status 64).
inline constexpr const char* out_of_memory_message = "Orvantis aborted. Out of memory";

// Runs one command as given by `args` (the program's arguments, without its name) and
// returns the exit status (driver_status.h). Never ends the process itself; an allocation
// that fails ends the run with status 64 and out_of_memory_message.
int run_driver(const std::vector<std::string>& args, ConsoleRoutes& routes, DriverEnv& env);
// The same with everything on one console and key source.
int run_driver(const std::vector<std::string>& args, Console& console, KeySource& keys,
               DriverEnv& env);

}  // namespace orv
