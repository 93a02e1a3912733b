// Decode and test of arbitrary bytes as a container, with the fixed credentials.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "format/heads.h"
#include "fuzz_checks.h"
#include "fuzz_credentials.h"
#include "fuzz_ops_rig.h"
#include "fuzz_workdir.h"
#include "ops/op_rig.h"
#include "ops/operations.h"
#include "ops/salvage.h"
#include "ops/status.h"
#include "params/named_parameters.h"

namespace orv::fuzz {
namespace {

using orv::testing::read_file;

constexpr std::string_view container_name = "in.orv";
constexpr std::string_view output_name = "plain.out";
constexpr std::string_view salvaged_name = "salvaged.out";
// Salvage zero-fills the plain size a sound file head states; above this the input is
// left to decode and test, so that one input cannot write gigabytes.
constexpr std::int64_t salvage_limit = std::int64_t{4} << 20;
// Where decode runs without an output name; the process works in it from the first call
// on, so libFuzzer must be given absolute paths.
constexpr std::string_view named_dir = "named";

// Decode codes its packs on the calling thread and test on two workers, so their
// agreement also compares the two ways of running the packs.
constexpr int decode_threads = 1;
constexpr int test_threads = 2;

OpResult run_decode(const std::string& container, const std::string& output) {
  OpsRig rig(decode_threads);
  return op_result(rig, orv::decode(rig.env, fuzz_request(fuzz_login, fuzz_password, fuzz_vlsi(),
                                                          container, output, false, false)));
}

OpResult run_test(const std::string& container) {
  OpsRig rig(test_threads);
  return op_result(rig, orv::decode(rig.env, fuzz_request(fuzz_login, fuzz_password, fuzz_vlsi(),
                                                          container, "", true, false)));
}

struct SalvageResult {
  OpResult op;
  SalvageReport report;
};

SalvageResult run_salvage(const std::string& container, const std::string& output) {
  OpsRig rig(decode_threads);
  const Result<Decoded> result = orv::decode(
      rig.env,
      fuzz_request(fuzz_login, fuzz_password, fuzz_vlsi(), container, output, false, true));
  SalvageResult r{op_result(rig, result), {}};
  if (result) r.report = *result->salvage;
  return r;
}

SalvageResult run_salvage_test(const std::string& container) {
  OpsRig rig(test_threads);
  const Result<Decoded> result = orv::decode(
      rig.env, fuzz_request(fuzz_login, fuzz_password, fuzz_vlsi(), container, "", true, true));
  SalvageResult r{op_result(rig, result), {}};
  if (result) r.report = *result->salvage;
  return r;
}

// The statuses an intact file system leaves for a read of any bytes.
bool expected_status(int retf, bool empty) {
  if (empty) return retf == retf::input_missing;
  return retf == retf::ok || retf == retf::auth_failed || retf == retf::bad_version ||
         retf == retf::damaged;
}

std::string check_result(const char* op, const OpResult& r, bool empty,
                         const std::string& container) {
  const std::string name(op);
  if (!expected_status(r.retf, empty)) {
    return name + ": unexpected status " + std::to_string(r.retf);
  }
  if ((r.retf == retf::ok) != (r.ret == ret_done)) return name + ": ret and retf disagree";
  if (r.retf != retf::ok && r.record != untouched_record) {
    return name + ": a failure changed the record";
  }
  if (r.retf == retf::ok && parameter_value(r.record, "FILE_ENCODE") != container) {
    return name + ": the record does not name the container";
  }
  return {};
}

// The plain size the file head stores, or -1 when the front heads do not read.
std::int64_t stored_plain_size(std::string_view bytes) {
  StringSource in(bytes);
  std::string version, name;
  std::uint32_t size = 0;
  if (!load_markhead(in, version) || !load_filehead(in, name, size)) return -1;
  return size;
}

// The directory decode writes the stored name into, emptied; entered on the first call.
std::string enter_named_dir() {
  namespace fs = std::filesystem;
  static const std::string dir = [] {
    const std::string d = work_dir().path(named_dir);
    fs::create_directory(d);
    fs::current_path(d);
    return d;
  }();
  for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
  return dir;
}

// Decode without an output name writes the stored name, cut to its base name, into the
// current directory and nowhere else; a name without a usable last part is refused.
std::string check_stored_name(const std::string& container, const OpResult& named_output) {
  const std::string dir = enter_named_dir();
  const OpResult r = run_decode(container, "");
  if (r.retf != named_output.retf && r.retf != retf::damaged && r.retf != retf::output_unusable) {
    return "decode to the stored name gave " + std::to_string(r.retf) + ", to a given name " +
           std::to_string(named_output.retf);
  }
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++entries;
  const bool may_write = r.retf == retf::ok || r.retf == retf::damaged;
  if (entries > (may_write ? 1u : 0u)) {
    return "decode to the stored name left " + std::to_string(entries) + " files";
  }
  return {};
}

bool same_ranges(const SalvageReport& a, const SalvageReport& b) {
  if (a.ranges.size() != b.ranges.size()) return false;
  for (std::size_t i = 0; i < a.ranges.size(); ++i) {
    const SalvageRange& x = a.ranges[i];
    const SalvageRange& y = b.ranges[i];
    if (x.start != y.start || x.length != y.length || x.intact != y.intact) return false;
  }
  return a.status == b.status && a.packs == b.packs && a.salvaged == b.salvaged;
}

// Salvage keeps what decode keeps, covers the plain file with its ranges in order, and
// leaves zeros in every damaged range; salvage's test finds the same.
std::string check_salvage(const std::string& container, const OpResult& decoded,
                          const std::string& decoded_bytes) {
  WorkDir& dir = work_dir();
  dir.remove(salvaged_name);
  const SalvageResult s = run_salvage(container, dir.path(salvaged_name));
  const SalvageResult t = run_salvage_test(container);
  if (s.op.retf != t.op.retf || (s.op.retf == retf::ok && !same_ranges(s.report, t.report))) {
    return "salvage and its test disagree";
  }
  if (!expected_status(s.op.retf, false)) {
    return "salvage: unexpected status " + std::to_string(s.op.retf);
  }
  const bool output = dir.exists(salvaged_name);
  if (output != (s.op.retf == retf::ok)) return "salvage output and status disagree";
  if (!output) return decoded.retf == retf::ok ? "salvage failed where decode succeeded" : "";
  const std::string bytes = read_file(dir.path(salvaged_name));
  dir.remove(salvaged_name);
  if (decoded.retf == retf::ok && (bytes != decoded_bytes || s.report.status != retf::ok)) {
    return "salvage of a sound container differs from decode";
  }
  std::int64_t at = 0;
  for (const SalvageRange& r : s.report.ranges) {
    if (r.start != at) return "salvage ranges leave a gap";
    const auto size = static_cast<std::int64_t>(bytes.size());
    const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(std::min(at, size));
    const auto end = bytes.begin() + static_cast<std::ptrdiff_t>(std::min(at + r.length, size));
    if (!r.intact && std::any_of(begin, end, [](char c) { return c != '\0'; })) {
      return "salvage wrote bytes in a damaged range";
    }
    at += r.length;
  }
  if (at != static_cast<std::int64_t>(bytes.size())) {
    return "salvage ranges and output size disagree";
  }
  if ((s.report.status == retf::ok) != (decoded.retf == retf::ok)) {
    return "salvage status " + std::to_string(s.report.status) + " where decode gave " +
           std::to_string(decoded.retf);
  }
  return {};
}

}  // namespace

std::string check_container(std::string_view bytes) {
  WorkDir& dir = work_dir();
  dir.remove(output_name);
  if (!dir.put(container_name, bytes)) return "cannot write the container file";
  const std::string container = dir.path(container_name);
  const OpResult decoded = run_decode(container, dir.path(output_name));
  const OpResult tested = run_test(container);
  if (std::string fault = check_stored_name(container, decoded); !fault.empty()) return fault;
  for (const std::string& fault : {check_result("decode", decoded, bytes.empty(), container),
                                   check_result("test", tested, bytes.empty(), container)}) {
    if (!fault.empty()) return fault;
  }
  if (decoded.retf != tested.retf) {
    return "decode gave " + std::to_string(decoded.retf) + ", test " + std::to_string(tested.retf);
  }
  // Output only after every pack passed: on success, or at the add head's length check.
  const bool output = dir.exists(output_name);
  if (decoded.retf == retf::ok && !output) return "decode succeeded without its output";
  if (output && decoded.retf != retf::ok && decoded.retf != retf::damaged) {
    return "decode failed with " + std::to_string(decoded.retf) + " and left its output";
  }
  // At the add head the output is kept only when it is as long as the file head says.
  if (output && decoded.retf == retf::damaged &&
      static_cast<std::int64_t>(std::filesystem::file_size(dir.path(output_name))) !=
          stored_plain_size(bytes)) {
    return "decode failed at the add head and left an output of another size";
  }
  if (!bytes.empty() && stored_plain_size(bytes) <= salvage_limit) {
    const std::string decoded_bytes = output ? read_file(dir.path(output_name)) : std::string();
    if (std::string fault = check_salvage(container, decoded, decoded_bytes); !fault.empty()) {
      return fault;
    }
  }
  const std::vector<std::string> names = dir.names();
  const std::size_t expected = output ? 3 : 2;  // the container, the named directory
  if (names.size() != expected) {
    std::string all;
    for (const std::string& n : names) all += " " + n;
    return "a temporary file was left:" + all;
  }
  return {};
}

}  // namespace orv::fuzz
