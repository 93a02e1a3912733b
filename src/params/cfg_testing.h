// A report written straight to its file, for tests of the parameter-file layer (the
// driver writes its reports through a temporary file instead).
#pragma once

#include <string>

#include "params/cfg.h"
#include "params/cfg_text.h"

namespace orv {

// Writes `rspstruct` to `filename`, replacing its contents; a new file gets mode 0600
// because a report holds the credentials code, an existing one keeps its mode. Status 0
// when the file cannot be created or written; a failed write leaves no partial report.
void rsp_save_cfg(const std::string& filename, std::string& rspstruct, int& status,
                  const CfgStamp& stamp);

}  // namespace orv
