// An operation context on an in-memory screen and log, a scripted random source and a
// fixed clock, so every run of a fuzzed operation is reproducible.
#pragma once

#include <string>

#include "ops/op_rig.h"

namespace orv::fuzz {

// Fuzzed operations code every pack on the calling thread unless told otherwise.
struct OpsRig : orv::testing::Harness {
  explicit OpsRig(int threads = 1) : Harness(threads) {}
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
