// One operation call as its steps see it: the environment, the stream flags of the
// request, and what a failing step leaves for the Fault. Internal to the operations.
#pragma once

#include <string>
#include <utility>

#include "ops/op_env.h"
#include "ops/status.h"

namespace orv {

// The pack loops take it as their PackRun: their error and signal become the Fault's.
struct OpRun : PackRun {
  OpRun(OpEnv& run_env, bool stdin_in, bool stdout_out)
      : PackRun(run_env.log, run_env.events, run_env.threads),
        env(run_env),
        events(run_env.events),
        stdin_input(stdin_in),
        stdout_output(stdout_out) {}

  OpEnv& env;
  OpEvents& events;  // the same events as PackRun's, with the lines
  // Standard input is the input file, standard output the output file, whatever their
  // names read.
  bool stdin_input;
  bool stdout_output;

  // The Fault for `flag`, returned by a step, with what the run gathered.
  Fault fault(int flag, std::string output) const {
    return Fault{flag, error, signal, std::move(output)};
  }
};

}  // namespace orv
