// An operation environment on an in-memory screen and log, a scripted random source and a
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
  std::string record = "untouched";
};

inline constexpr std::string_view untouched_record = "untouched";

// The status values and record of `result`.
template <class T>
OpResult op_result(OpsRig& rig, const Result<T>& result) {
  const orv::testing::Outcome o = orv::testing::outcome_of(rig, result);
  OpResult r;
  r.ret = o.ret;
  r.retf = o.retf;
  if (result) r.record = o.record;
  return r;
}

// A decode request with the fuzzed credentials.
inline DecodeRequest fuzz_request(std::string_view login, std::string_view password,
                                  const std::string& code, const std::string& container,
                                  const std::string& output, bool test, bool salvage) {
  DecodeRequest request{container, output, {std::string(login), std::string(password), code}};
  request.test = test;
  request.salvage = salvage;
  return request;
}

}  // namespace orv::fuzz
