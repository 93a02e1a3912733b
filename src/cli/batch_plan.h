// The plan of a run over many files (--each): which output each input is coded to, and
// the refusals that stop the run before any file is written.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/driver_state.h"

namespace orv {

// One file of the batch: its input and the output it is coded to ("" for test and info,
// and for a container whose stored name cannot be read: its run then fails as a single
// run would).
struct BatchFile {
  std::string input;
  std::string output;
  // What makes them one file with another name (PlanLookups::identity; "" for no output).
  std::string input_identity = {};
  std::string output_identity = {};
};

// Why a batch is refused before it starts, and the exit status it ends with.
struct BatchRefusal {
  std::string message;
  int status = 0;
};

// What the plan asks of the file system, so that it can be tested on names alone.
struct PlanLookups {
  // What makes two names one file: equal keys name the same file ("dev:ino" for a file
  // that exists, the resolved path for one about to be made).
  std::function<std::string(const std::string& path)> identity;
  // The base name a container stores ("" when it cannot tell).
  std::function<std::string(const std::string& container)> stored_name;
};

// The lookups on the real file system.
PlanLookups system_lookups();

// The output of one input: encode appends ".orv" to the whole name ("a.2024.txt" gives
// "a.2024.txt.orv"); decode takes the stored name, reduced to its base name, into the
// container's directory; test and info have none.
std::string batch_output(Action action, const std::string& input, const PlanLookups& lookups);

// The files of `inputs` with their outputs, or the refusal: a file given twice, an input
// that is another input's output, or two inputs with one output.
struct BatchPlan {
  std::vector<BatchFile> files;
  std::optional<BatchRefusal> refusal;
};
BatchPlan plan_batch(Action action, const std::vector<std::string>& inputs,
                     const PlanLookups& lookups);

// A file of the run besides the inputs and outputs (the log, the report, the input-data
// or the credentials file): the role its messages name, and its identity ("" when it can
// be no file of the batch, as a pipe on standard input).
struct RunFile {
  std::string role;  // "log file", ...
  std::string identity;
};

// The refusal when an input or an output of `files` is one of `others`, in the file
// guard's words: "File: `a.txt` is both the input file and the log file!", status 2 for
// an output and 64 for an input. Nothing when they are all apart.
std::optional<BatchRefusal> check_run_files(const std::vector<BatchFile>& files,
                                            const std::vector<RunFile>& others);

}  // namespace orv
