// Decode and test of arbitrary bytes as a container, with the fixed credentials.
#include <cstdint>
#include <filesystem>
#include <string>

#include "format/heads.h"
#include "fuzz_checks.h"
#include "fuzz_credentials.h"
#include "fuzz_ops_rig.h"
#include "fuzz_workdir.h"
#include "ops/operations.h"
#include "ops/status.h"
#include "params/rsp.h"

namespace orv::fuzz {
namespace {

constexpr std::string_view container_name = "in.orv";
constexpr std::string_view output_name = "plain.out";
// Where decode runs without an output name; the process works in it from the first call
// on, so libFuzzer must be given absolute paths.
constexpr std::string_view named_dir = "named";

// Decode codes its packs on the calling thread and test on two workers, so their
// agreement also compares the two ways of running the packs.
constexpr int decode_threads = 1;
constexpr int test_threads = 2;

OpResult run_decode(const std::string& container, const std::string& output) {
  OpsRig rig(decode_threads);
  OpResult r;
  std::string login(fuzz_login), password(fuzz_password), vlsi = fuzz_vlsi();
  std::string filein = container, fileout = output;
  orv_decode(rig.ctx, login, password, filein, fileout, vlsi, r.rsp, r.ret, r.retf);
  return r;
}

OpResult run_test(const std::string& container) {
  OpsRig rig(test_threads);
  OpResult r;
  std::string login(fuzz_login), password(fuzz_password), vlsi = fuzz_vlsi();
  std::string filein = container;
  orv_test(rig.ctx, login, password, filein, vlsi, r.rsp, r.ret, r.retf);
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
  if (r.retf != retf::ok && r.rsp != untouched_record) {
    return name + ": a failure changed the record";
  }
  if (r.retf == retf::ok && rspget(r.rsp, "FILE_ENCODE") != container) {
    return name + ": the record does not name the container";
  }
  return {};
}

// The plain size the file head stores, or -1 when the front heads do not read.
std::int64_t stored_plain_size(std::string_view bytes) {
  StringSource in(bytes);
  std::string version, name;
  std::uint32_t size = 0;
  int flags = 0;
  if (!load_markhead(in, version) || !load_filehead(in, name, size, flags)) return -1;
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
