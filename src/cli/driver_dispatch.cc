#include "cli/driver_dispatch.h"

#include <string>
#include <utility>

#include "cli/completion.h"
#include "cli/driver_report.h"
#include "cli/output_names.h"
#include "cli/result_box.h"
#include "ops/operations.h"
#include "ops/safe_output.h"
#include "ops/salvage.h"
#include "ops/vlsi.h"
#include "text/charset.h"
#include "text/text.h"

namespace orv {
namespace {

std::string quoted(const std::string& name) { return "`" + name + "`"; }

void encode(OpContext& ctx, RunState& s) {
  if (trim(s.fileout).empty()) s.fileout = default_container(s.filein, s.stdin_file);
  ctx.stored_name = s.stored_name;
  if (ctx.stored_name.empty() && s.stdin_file)
    ctx.stored_name = stdin_stored_name(s.fileout, s.stdout_file);
  if (!key_on(s.orv_keyv) && !s.credentials_code) s.vlsi.clear();
  orv_encode(ctx, s.login, s.password, s.filein, s.fileout, s.description, s.vlsi, s.rspstruct,
             s.ret, s.retf);
  // A failed encode has no code worth keeping; its message replaces the screen anyway.
  if (s.retf == retf::ok && !key_on(s.orv_keyq)) show_vlsi(ctx.console, s.vlsi);
}

// False, with `error` naming the map, after a failed call on the map's `out`.
bool map_failed(const std::string& path, const SafeOutput& out, std::string& error) {
  error = salvage_map_denied(path, out.error().empty() ? "write error" : out.error());
  return false;
}

// Writes the ranges salvage found to the map opened as `out`, put in place whole.
bool write_salvage_map(const std::string& path, SafeOutput& out, const SalvageReport& report,
                       std::string& error) {
  if (!out.write(salvage_map_text(report)) || !out.commit()) return map_failed(path, out, error);
  return true;
}

// Decode or test past damaged packs; the run ends with the flag plain decode would have
// given once its results are shown. The map is opened first, so that a name it cannot
// take (another user's link in a shared directory) ends the run before any output.
void salvage(OpContext& ctx, RunState& s) {
  SafeOutput map;
  if (!s.salvage_map.empty() && !map.open(s.salvage_map)) {
    map_failed(s.salvage_map, map, ctx.error);
    s.retf = retf::io_error;
    return;
  }
  SalvageReport report;
  if (s.orv_action == "d") {
    orv_decode_salvage(ctx, s.login, s.password, s.filein, s.fileout, s.vlsi, s.rspstruct, s.ret,
                       s.retf, report);
  } else {
    orv_test_salvage(ctx, s.login, s.password, s.filein, s.vlsi, s.rspstruct, s.ret, s.retf,
                     report);
  }
  if (s.retf != retf::ok) return;
  s.salvage_status = report.status;
  if (!s.salvage_map.empty() && !write_salvage_map(s.salvage_map, map, report, ctx.error)) {
    s.retf = retf::io_error;
  }
}

// The messages of the flags an operation returns for what it found in the files; an
// output that changed during the run says so after the usual words.
StepResult flag_end(const OpContext& ctx, const RunState& s, int flag) {
  switch (flag) {
    case retf::input_missing:
      return RunEnd{"File: " + quoted(s.filein) + " not found!", flag};
    case retf::output_unusable: {
      std::string message = "File: " + quoted(s.fileout) + " access error!";
      if (!ctx.error.empty()) message += " " + ctx.error;
      return RunEnd{std::move(message), flag};
    }
    case retf::auth_failed:
      return RunEnd{"Authentication error: Login/Password!", flag};
    case retf::bad_version:
      return RunEnd{
          "Version of the file: " + quoted(s.filein) + " is incorrect or unknow file format!",
          flag};
    case retf::damaged:
      return RunEnd{"File's data integrity error: " + quoted(s.filein), flag};
    default:
      return std::nullopt;
  }
}

}  // namespace

void dispatch(OpContext& ctx, RunState& s) {
  ctx.stdin_input = s.stdin_file;
  ctx.stdout_output = s.stdout_file;
  if (s.orv_action == "e") {
    encode(ctx, s);
  } else if (s.orv_action == "i") {
    orv_info(ctx, s.filein, s.rspstruct, s.ret, s.retf);
  } else if (s.salvage && (s.orv_action == "t" || s.orv_action == "d")) {
    salvage(ctx, s);
  } else if (s.orv_action == "t") {
    orv_test(ctx, s.login, s.password, s.filein, s.vlsi, s.rspstruct, s.ret, s.retf);
  } else if (s.orv_action == "d") {
    orv_decode(ctx, s.login, s.password, s.filein, s.fileout, s.vlsi, s.rspstruct, s.ret, s.retf);
  }
}

StepResult failure_end(const OpContext& ctx, const RunState& s) {
  const int flags = s.retf;
  if (flags == retf::ok) return std::nullopt;
  for (const int flag : {retf::input_missing, retf::output_unusable, retf::auth_failed,
                         retf::bad_version, retf::damaged}) {
    if ((flags & flag) != 0) return flag_end(ctx, s, flag);
  }
  if ((flags & retf::too_large) != 0) return RunEnd{ctx.error, retf::too_large};
  if ((flags & retf::interrupted) != 0) return signal_end(ctx.signal);
  if ((flags & retf::bad_vlsi) != 0) return abort_end(own_text(vlsi_error_message));
  return abort_end(ctx.error.empty() ? "Orvantis aborted. I/O error" : ctx.error);
}

}  // namespace orv
