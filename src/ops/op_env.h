// What an operation works with, besides its request: where its lines, progress and log go,
// its clock and random source, how many threads code its packs, and who decides whether
// an output may be written. The driver fills it from the terminal and the session log;
// tests, benchmarks and fuzz targets from in-memory stand-ins.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "codec/random_source.h"
#include "format/datetime.h"
#include "io/log_sink.h"
#include "pack/pack_run.h"

namespace orv {

// What an operation shows while it runs. The operations never draw: the driver shows
// these on the console (the lines) and the progress bar (the packs).
class OpEvents : public PackEvents {
 public:
  // One line for the user ("Info file `a` Ok", a salvage range) in the outside form
  // (text/charset.h): the files it names by their names on this system.
  virtual void line(std::string_view text) = 0;
  // The line that heads a pass over the packs ("Decoding file `a` to `b`"), shown as
  // line() shows it.
  virtual void pass_title(std::string_view text) = 0;
  // A second pass over the same packs begins (salvage after a failed decode or test): it
  // is drawn over the first where the screen still shows that, keeping the first pass's
  // title with `keep_title` (test) and else replacing it with the next pass_title().
  virtual void second_pass(bool keep_title) = 0;
  // packs_begin() and pack() (pack/pack_run.h): the bar of each pack loop.
  // Salvage's scan of a damaged container has read `at` of its `total` bytes; it comes
  // after the pass that failed and before salvage's own pass.
  virtual void scanned(std::int64_t at, std::int64_t total) = 0;
};

// Events that go nowhere, for runs that show nothing.
class NoEvents : public OpEvents {
 public:
  void line(std::string_view) override {}
  void pass_title(std::string_view) override {}
  void second_pass(bool) override {}
  void packs_begin(std::int64_t) override {}
  void pack(std::int64_t) override {}
  void scanned(std::int64_t, std::int64_t) override {}
};

// Asked with the target before encode or decode opens an output file that could be
// written: false refuses it (retf::output_unusable) and nothing is written. The driver
// asks the user before an existing file is replaced.
class OutputApproval {
 public:
  virtual ~OutputApproval() = default;
  // `why`, empty at the call, may say why a refused target is refused: the Fault's detail.
  virtual bool approve(const std::string& target, std::string& why) = 0;
};

struct OpEnv {
  LogSink& log;
  OpEvents& events;
  RandomSource& random;
  Clock& clock;
  // Threads that code packs: 0 sizes the pool to the machine, 1 codes every pack on the
  // calling thread. The container and every line shown or logged are the same for all.
  int threads = 0;
  // Null: every usable target is taken.
  OutputApproval* approval = nullptr;
};

}  // namespace orv
