// A report written straight to its file and stamped from the system clock, for tests of
// the parameter-file layer (the driver writes its reports through a temporary file, with
// the date and time of its own clock).
#pragma once

#include <string>

#include "params/cfg.h"
#include "params/cfg_text.h"

namespace orv {

// The system clock's local date and time.
CfgStamp cfg_stamp_now();

// Writes `record` to `filename`, replacing its contents; a new file gets mode 0600
// because a report holds the credentials code, an existing one keeps its mode. False
// when the file cannot be created or written; a failed write leaves no partial report.
bool save_parameter_file(const std::string& filename, const std::string& record,
                         const CfgStamp& stamp);

}  // namespace orv
