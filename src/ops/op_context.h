// The collaborators an operation works with, filled by the driver (or a test).
#pragma once

#include <functional>
#include <string>

#include "codec/random_source.h"
#include "format/datetime.h"
#include "ops/log_sink.h"
#include "term/console.h"
#include "ui/progress_bar.h"

namespace orv {

struct OpContext {
  Console& console;
  LogSink& log;
  ProgressBar& bar;
  RandomSource& random;
  Clock& clock;
  // Set with retf::io_error and retf::too_large: one line naming the file and the cause.
  std::string error;
  // Set with retf::interrupted: the signal number.
  int signal = 0;
  // Threads that code packs: 0 sizes the pool to the machine, 1 codes every pack on the
  // calling thread. The container and every line shown or logged are the same for all.
  int threads = 0;
  // Standard input is the input file, standard output the output file, whatever their
  // names read; the driver sets them for the name "-" on the command line.
  bool stdin_input = false;
  bool stdout_output = false;
  // Encode: the name the file head stores; "" stores the input's base name.
  std::string stored_name = {};
  // Asked with the target before encode or decode opens its output; false refuses it
  // (retf::output_unusable) and nothing is written. Unset: every usable target is taken.
  std::function<bool(const std::string& target)> approve_output = nullptr;
};

}  // namespace orv
