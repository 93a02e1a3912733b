/*
 * Turns a pending signal or a failed log, write or read into one status flag, leaving the signal
 * number or the error text for the run's message.
 */
#include "pack/pack_run.h"

#include "io/run_signal.h"

namespace orv {

int poll_run(PackRun& run) {
  if (const int sig = pending_signal(); sig != 0) {
    run.signal = sig;
    return retf::interrupted;
  }
  if (!run.log.ok()) {
    run.error = run.log.error_text();
    return retf::io_error;
  }
  return retf::ok;
}

int output_failed(PackRun& run, const OutputSink& out) {
  // The signal is looked at first, so a write it broke counts as interrupted and `error` stays
  // untouched.
  if (const int sig = pending_signal(); sig != 0) {
    run.signal = sig;
    return retf::interrupted;
  }
  run.error = out.error();
  return out.target_changed() ? retf::output_unusable : retf::io_error;
}

// A stream's read stops at a run-ending signal: the run was interrupted, not cut short.
int read_failure(PackRun& run, const FileSource& in) {
  if (const int sig = pending_signal(); sig != 0 && !in.failed()) {
    run.signal = sig;
    return retf::interrupted;
  }
  return read_failure(in, run.error);
}

int read_failure(const FileSource& in, std::string& error) {
  // Short data without an I/O error counts as damage, and `error` is left as it was.
  if (!in.failed()) return retf::damaged;
  error = in.error();
  return retf::io_error;
}

}  // namespace orv
