/*
 * Works out the output of each input before anything is written, and refuses the run when files
 * clash. Files are compared by identity keys from PlanLookups, not by their spelling, so `a` and
 * `./a` can count as one. plan_batch stores those keys with each file, and check_run_files uses
 * them again to compare the batch with the other files of the run.
 */
#include "cli/batch_plan.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <string_view>

#include "cli/driver_status.h"
#include "io/path_parts.h"
#include "ops/operations.h"
#include "ops/status.h"

namespace orv {
namespace {

constexpr std::string_view container_suffix = ".orv";

std::string quoted(const std::string& name) { return "`" + name + "`"; }

// The directory part of `path` as typed, with its last "/" ("" for a bare name).
std::string typed_directory(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The second name is added only when it is spelled differently, as with `a` and `./a`.
BatchRefusal twice(const std::string& first, const std::string& second) {
  std::string message = "File: " + quoted(first) + " is given twice";
  if (second != first) message += " (also as " + quoted(second) + ")";
  return {message + ": --each takes each file once", exit_status::abnormal};
}

BatchRefusal output_is_input(const std::string& output, const std::string& of) {
  return {"File: " + quoted(output) + " is both an input and the output of " + quoted(of) + "!",
          retf::output_unusable};
}

BatchRefusal one_output(const std::string& output, const std::string& a, const std::string& b) {
  return {
      "File: " + quoted(output) + " is the output of both " + quoted(a) + " and " + quoted(b) + "!",
      retf::output_unusable};
}

}  // namespace

PlanLookups system_lookups() {
  // A thousand outputs in one directory resolve it once.
  auto resolved = std::make_shared<std::map<std::string, std::string>>();
  // A file that exists is keyed by device and inode, so links to it share its key. One yet to be
  // made gets its directory's resolved path and its name. The first form starts with "=" and the
  // second with "/", so they cannot be confused.
  const auto identity = [resolved](const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
      return "=" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    }
    const std::string dir = path_directory(path);
    // A directory that cannot be resolved is remembered too, as an empty string, and is not tried
    // again.
    auto [at, fresh] = resolved->try_emplace(dir);
    if (fresh) {
      char buf[PATH_MAX];
      at->second = ::realpath(dir.c_str(), buf) == nullptr ? std::string() : std::string(buf);
    }
    return at->second.empty() ? "/" + path : at->second + "/" + path_name(path);
  };
  return {identity, stored_output_name};
}

std::string batch_output(Action action, const std::string& input, const PlanLookups& lookups) {
  if (action == Action::encode) return input + std::string(container_suffix);
  if (action != Action::decode) return {};
  // path_name drops any directory in the stored name, so the output stays beside its container:
  // `in/x.orv` storing `tmp/a.txt` gives `in/a.txt`.
  const std::string stored = path_name(lookups.stored_name(input));
  if (stored.empty()) return {};
  // A stored "-" in the current directory stays a file's name, never standard output.
  const std::string output = typed_directory(input) + stored;
  return output == std_stream_name ? "./" + output : output;
}

// After a refusal `files` may hold only part of the inputs, so callers must look at `refusal`
// first. Files with an empty output are kept in the plan without a refusal.
BatchPlan plan_batch(Action action, const std::vector<std::string>& inputs,
                     const PlanLookups& lookups) {
  BatchPlan plan;
  std::map<std::string, std::size_t> input_at;  // identity -> index of the input
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string& input = inputs[i];
    const auto [at, fresh] = input_at.emplace(lookups.identity(input), i);
    // A failed emplace leaves the earlier entry alone, so at->second is the index of the first
    // mention.
    if (!fresh) {
      plan.refusal = twice(inputs[at->second], input);
      return plan;
    }
    BatchFile file{input, batch_output(action, input, lookups), at->first};
    if (!file.output.empty()) file.output_identity = lookups.identity(file.output);
    plan.files.push_back(std::move(file));
  }
  // Outputs are checked in a second pass because an output may clash with a later input: encoding
  // `a.txt` and `a.txt.orv` is refused since the first would overwrite the second.
  std::map<std::string, std::size_t> output_at;
  for (std::size_t i = 0; i < plan.files.size(); ++i) {
    const BatchFile& file = plan.files[i];
    if (file.output.empty()) continue;
    const std::string& id = file.output_identity;
    // The map holds this file's own input as well, so an output that is the same file is refused
    // too.
    if (input_at.contains(id)) {
      plan.refusal = output_is_input(file.output, file.input);
      return plan;
    }
    const auto [at, fresh] = output_at.emplace(id, i);
    // This happens, for example, when two containers in one directory store the same name.
    if (!fresh) {
      plan.refusal = one_output(file.output, plan.files[at->second].input, file.input);
      return plan;
    }
  }
  return plan;
}

// The first clash found is returned, with a file's input tested before its output. The two carry
// different exit statuses, so that order decides the status when both clash with the same file.
std::optional<BatchRefusal> check_run_files(const std::vector<BatchFile>& files,
                                            const std::vector<RunFile>& others) {
  for (const BatchFile& file : files) {
    for (const RunFile& other : others) {
      if (other.identity.empty()) continue;
      if (file.input_identity == other.identity) {
        return BatchRefusal{
            "File: " + quoted(file.input) + " is both the input file and the " + other.role + "!",
            exit_status::abnormal};
      }
      if (!file.output.empty() && file.output_identity == other.identity) {
        return BatchRefusal{
            "File: " + quoted(file.output) + " is both the output file and the " + other.role + "!",
            retf::output_unusable};
      }
    }
  }
  return std::nullopt;
}

}  // namespace orv
