// What the pack loops work with: the log, the progress events, the threads, and what a
// failing step leaves for the run's message. The pack engine's error convention: each
// loop and step returns one flag of pack/pack_status.h (retf::ok when it passed) and, for
// retf::io_error and retf::interrupted, sets `error` or `signal` here.
#pragma once

#include <cstdint>
#include <string>

#include "io/file_source.h"
#include "io/log_sink.h"
#include "io/output_sink.h"
#include "pack/pack_status.h"

namespace orv {

// The progress of a pack loop, told to whoever shows it.
class PackEvents {
 public:
  virtual ~PackEvents() = default;
  // A pack loop of `count` packs begins; pack() follows for packs 1..count in order, up to
  // the pack that ended the loop. A salvage after a failed decode begins a second loop.
  virtual void packs_begin(std::int64_t count) = 0;
  // Pack `i` (1-based) is about to be taken back in order.
  virtual void pack(std::int64_t i) = 0;
};

struct PackRun {
  PackRun(LogSink& run_log, PackEvents& run_events, int run_threads)
      : log(run_log), events(run_events), threads(run_threads) {}

  LogSink& log;
  PackEvents& events;
  // Threads that code packs: 0 sizes the pool to the machine, 1 codes every pack on the
  // calling thread. The output and every line shown or logged are the same for all.
  int threads;
  // Set with retf::io_error, retf::too_large and a changed output: one line naming the
  // file and the cause.
  std::string error;
  // Set with retf::interrupted: the signal number.
  int signal = 0;
};

// retf::interrupted when a signal is pending, retf::io_error when the log failed, else 0.
int poll_run(PackRun& run);

// The status for a failed write to `out`: the signal that broke it, else
// retf::output_unusable for a target changed under the run, else retf::io_error.
int output_failed(PackRun& run, const OutputSink& out);

// The status for a container read that came up short: an I/O error or damage.
int read_failure(PackRun& run, const FileSource& in);
// The same kept aside for later: `error` gets the I/O error's text.
int read_failure(const FileSource& in, std::string& error);

}  // namespace orv
