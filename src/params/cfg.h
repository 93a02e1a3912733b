// Parameter files: the input-data file read into a record and the report file written
// from one. Status -1 means done, 0 failed; the caller words the message.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "params/cfg_text.h"
#include "params/ssi.h"

namespace orv {

inline constexpr int cfg_status_ok = -1;
inline constexpr int cfg_status_failed = 0;

// Appends the datagram lines of `filename` to `rspstruct`. Status 0, record unchanged,
// when the file cannot be opened or read, is empty, or holds more than a record can.
void rsp_load_cfg(const std::string& filename, std::string& rspstruct, int& status,
                  const MessageSink& warn = {});

// Puts a parameter file's whole text at `filename`; true when it is there.
using CfgWriter = std::function<bool(const std::string& filename, std::string_view text)>;
// Writes `rspstruct`, stamped with `stamp`, to `filename` through `write` (the driver's
// goes through a temporary file). Status 0 when `write` fails.
void rsp_save_cfg(const std::string& filename, std::string& rspstruct, int& status,
                  const CfgStamp& stamp, const CfgWriter& write);

}  // namespace orv
