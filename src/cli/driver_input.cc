#include "cli/driver_input.h"

#include "cli/completion.h"
#include "cli/driver_text.h"
#include "ops/env.h"
#include "params/cfg.h"
#include "params/rsp.h"

namespace orv {
namespace {

std::string param_message(const RunState& s, std::string_view what) {
  return "Orvantis aborted. File param `" + s.orv_keyi + "`" + std::string(what);
}

}  // namespace

StepResult read_input_data(Console& console, RunState& state) {
  if (exists(state.inputdatafile, "") == exists_missing) return abort_end(param_message(state, " ERROR"));
  // The record layer's overflow warning, shown as it happens.
  const MessageSink warn = [&console](std::string_view text) {
    console.clear();
    console.print_line(text);
  };
  rsp_load_cfg(state.inputdatafile, state.datainstruct, state.status, warn);
  const std::string& rec = state.datainstruct;
  state.vlsi = rspget(rec, "VLSI");
  state.login = rspget(rec, "LOGIN");
  state.password = rspget(rec, "PASSWORD");
  state.description = rspget(rec, "DESCRIPTION");
  const bool encode = state.orv_action == "e";
  state.filein = rspget(rec, encode ? "FILE_DECODE" : "FILE_ENCODE");
  state.fileout = rspget(rec, encode ? "FILE_ENCODE" : "FILE_DECODE");
  if (state.status == cfg_status_failed) return abort_end(param_message(state, " access denied!"));
  return texts_from_outside(state);
}

}  // namespace orv
