// An operation context on an in-memory screen and log, a scripted random source and a
// fixed clock, so every run of a fuzzed operation is reproducible.
#pragma once

#include <string>

#include "codec/random_source.h"
#include "format/datetime.h"
#include "ops/log_sink.h"
#include "ops/op_context.h"
#include "term/memory_screen.h"
#include "ui/progress_bar.h"

namespace orv::fuzz {

struct OpsRig {
  // `threads` code the packs; 1 keeps every pack on the calling thread.
  explicit OpsRig(int threads = 1) { ctx.threads = threads; }

  MemoryScreen screen;
  MemoryLog log;
  ProgressBar bar;
  ScriptedRandom random{{0.5}};
  FixedClock clock{"12-21-2024", "10:26:07"};
  OpContext ctx{screen, log, bar, random, clock, {}, 0};
};

// One operation's status values and record; the record starts as `untouched_record`
// so a failure that changes it shows.
struct OpResult {
  int ret = 0;
  int retf = 0;
  std::string rsp = "untouched";
};

inline constexpr std::string_view untouched_record = "untouched";

}  // namespace orv::fuzz
