#include "cli/driver_report.h"

#include <sys/stat.h>
#include <unistd.h>

#include "cli/completion.h"
#include "cli/driver_text.h"
#include "cli/result_box.h"
#include "params/cfg.h"

namespace orv {
namespace {

RunEnd report_denied(const RunState& s) {
  return abort_end("File report `" + s.reportfile + "` access denied");
}

// An existing file that opens for writing, or a new name in a writable directory.
bool report_writable(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return !S_ISDIR(st.st_mode) && ::access(path.c_str(), W_OK) == 0;
  const auto slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         ::access(dir.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

StepResult check_report_target(const RunState& state) {
  if (state.reportfile.empty() || report_writable(state.reportfile)) return std::nullopt;
  return report_denied(state);
}

StepResult show_result(Console& console, RunState& state, const CfgStamp& stamp) {
  if (state.reportfile.empty()) {
    print_result_box(console, state.rspstruct, state.login);
    return std::nullopt;
  }
  std::string report = record_to_outside(state.rspstruct);
  rsp_save_cfg(state.reportfile, report, state.status, stamp);
  if (state.status == cfg_status_failed) return report_denied(state);
  return std::nullopt;
}

}  // namespace orv
