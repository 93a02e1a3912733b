// One operation call as its steps see it: the environment, the stream flags of the
// request, and what a failing step leaves for the Fault. Internal to the operations.
#pragma once

#include <string>
#include <utility>

#include "ops/op_env.h"
#include "ops/status.h"

namespace orv {

struct OpRun {
  OpRun(OpEnv& run_env, bool stdin_in, bool stdout_out)
      : env(run_env),
        log(run_env.log),
        events(run_env.events),
        threads(run_env.threads),
        stdin_input(stdin_in),
        stdout_output(stdout_out) {}

  OpEnv& env;
  LogSink& log;
  OpEvents& events;
  int threads;
  // Standard input is the input file, standard output the output file, whatever their
  // names read.
  bool stdin_input;
  bool stdout_output;
  // Set with retf::io_error, retf::too_large and a changed output: one line naming the
  // file and the cause.
  std::string error;
  // Set with retf::interrupted: the signal number.
  int signal = 0;

  // The Fault for `flag`, returned by a step, with what the run gathered.
  Fault fault(int flag, std::string output) const {
    return Fault{flag, error, signal, std::move(output)};
  }
};

}  // namespace orv
