// Info of arbitrary bytes: a status from the list and never a changed record on failure.
#include <string>

#include "fuzz_checks.h"
#include "fuzz_ops_rig.h"
#include "fuzz_workdir.h"
#include "ops/operations.h"
#include "ops/status.h"
#include "params/named_parameters.h"

namespace orv::fuzz {
namespace {

// Stores the input as a container in the work directory, runs info on it with a new rig, and
// judges the outcome in stages. The status comes first, then its agreement with ret, then the
// record, whose expected content depends on whether info succeeded.
constexpr std::string_view container_name = "info.orv";

// Empty input must give input_missing and nothing else. auth_failed is not accepted, since the
// request carries only a path and no credentials.
bool expected_status(int retf, bool empty) {
  if (empty) return retf == retf::input_missing;
  return retf == retf::ok || retf == retf::bad_version || retf == retf::damaged;
}

}  // namespace

std::string check_info(std::string_view bytes) {
  WorkDir& dir = work_dir();
  if (!dir.put(container_name, bytes)) return "cannot write the container file";
  OpsRig rig;
  const std::string filein = dir.path(container_name);
  const OpResult r = op_result(rig, orv::info(rig.env, InfoRequest{filein}));
  if (!expected_status(r.retf, bytes.empty())) return "unexpected status " + std::to_string(r.retf);
  if ((r.retf == retf::ok) != (r.ret == ret_done)) return "ret and retf disagree";
  if (r.retf != retf::ok) {
    // Failures end here, so the lookups below run only on a record that info filled.
    return r.record == untouched_record ? std::string() : "a failure changed the record";
  }
  if (parameter_value(r.record, "FILE_ENCODE") != filein)
    return "the record does not name the container";
  if (!parameter_value(r.record, "VLSI").empty() || !parameter_value(r.record, "LOGIN").empty()) {
    return "info put credentials into its record";
  }
  if (dir.names().size() != 1) return "info left a file behind";
  return {};
}

}  // namespace orv::fuzz
