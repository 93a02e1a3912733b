// A run over many files (--each): one set of credentials, asked or read once, then every
// file's own operation exactly as a single run does it, one line per file, a summary
// line, one log and one report for the whole batch.
#pragma once

#include "cli/driver.h"
#include "cli/long_options.h"
#include "term/console_routes.h"

namespace orv {

// Runs the command over `options.each_files` and returns the exit status: the bitwise
// OR of the files' statuses, 128 + n after a signal n, or the status of an end that came
// before any file was coded.
int run_batch(const LongOptions& options, ConsoleRoutes& routes, DriverEnv& env);

}  // namespace orv
