// Decode: a container back into its plain file, every pack checked by its CRC.
#include <unistd.h>

#include <functional>

#include "io/safe_output.h"
#include "io/stdout_output.h"
#include "ops/op_common.h"
#include "ops/operations.h"
#include "ops/salvage.h"
#include "pack/decode_packs.h"
#include "pack/pack_codec.h"
#include "text/secure_clear.h"

namespace orv {
namespace {

// The output name when none is given: the name decoded_name_of makes of the stored one.
bool resolve_fileout(std::string& fileout, const std::string& ofilename, bool& shortened) {
  if (!fileout.empty()) return true;
  const DecodedName decoded = decoded_name_of(ofilename);
  fileout = decoded.name;
  shortened = decoded.shortened;
  return !fileout.empty();
}

// Puts the finished output in place; a failure there replaces `status`.
int commit_output(OpRun& ctx, OutputSink& out, int status) {
  if (const int polled = poll_run(ctx); polled != retf::ok) return polled;
  if (!out.commit()) return output_failed(ctx, out);
  return status;
}

// The decoded file has its container's permission bits; a container read from a stream
// has none, and the plain data of a protected file is then kept to its owner.
constexpr mode_t stream_plain_mode = 0600;

struct DecodeRun {
  FileSource in;
  SafeOutput file;
  StdoutOutput stream{STDOUT_FILENO};
  OutputSink* out = &file;
  bool approved = false;
  bool name_shortened = false;  // the stored name was cut to fit the file system
  std::int64_t fileinsize = 0;
  std::int64_t key = 0;
  LoadedHeads heads;
  AddHeadValues add;
  std::function<bool(const SalvageReport&)> before_commit;  // DecodeRequest's
};

// Opens the file output for `fileout` (the stored name when it is empty), or takes
// standard output. 0 or a retf value.
int open_output(OpRun& ctx, const std::string& filein, std::string& fileout, DecodeRun& run) {
  if (ctx.stdout_output) {
    run.out = &run.stream;
    run.stream.open();  // straight through, nothing to correct
    return retf::ok;
  }
  if (!resolve_fileout(fileout, run.heads.ofilename, run.name_shortened)) return retf::damaged;
  // Salvage after a failed decode opens the output again; the user was asked already.
  if (!output_usable(ctx, filein, fileout) || (!run.approved && !output_approved(ctx, fileout))) {
    return retf::output_unusable;
  }
  if (!run.file.open(fileout, run.in.mode().value_or(stream_plain_mode))) {
    return output_open_failed(ctx, run.file);
  }
  run.approved = true;
  return retf::ok;
}

// A salvaged output put in place once the request's hook has taken the report (the
// map is written before the output replaces anything); a refusal discards the output.
int commit_salvaged(OpRun& ctx, DecodeRun& run, const SalvageReport& report) {
  if (run.before_commit && !run.before_commit(report)) {
    run.file.discard();
    return retf::io_error;
  }
  return commit_output(ctx, *run.out, retf::ok);
}

// The packs that pass their CRC at their place, the rest zero-filled. Nothing is written
// when no pack passes: the credentials are then as likely wrong as the data damaged.
int salvage_container(OpRun& ctx, const std::string& filein, std::string& fileout, DecodeRun& run,
                      SalvageReport& report) {
  run.file.discard();
  SalvagePlan plan(run.in, PackCodec(run.key));
  int status = retf::ok;
  if (!plan.start(ctx, run.heads, status)) return status;
  status = open_output(ctx, filein, fileout, run);
  if (status != retf::ok) return status;
  ctx.events.second_pass(false);
  ctx.events.pass_title(file_line("Salvaging", filein, &fileout));
  status = plan.finish(ctx, run.in, run.out, run.add, report);
  if (status != retf::ok) return status;
  return commit_salvaged(ctx, run, report);
}

// Decode; with `salvage`, a damaged container goes on to salvage_container, and a
// complete output is kept with the flag decode gives in report.status. Standard output
// cannot take back what decode wrote before the damage, so it goes to salvage at once.
int decode_container(OpRun& ctx, const std::string& filein, std::string& fileout, DecodeRun& run,
                     SalvageReport* salvage) {
  log_line(ctx, "----------------------------- Load file");
  const auto rescue = [&](int status) {
    return salvage != nullptr && salvage_can_help(status)
               ? salvage_container(ctx, filein, fileout, run, *salvage)
               : status;
  };
  if (salvage != nullptr && ctx.stdout_output)
    return salvage_container(ctx, filein, fileout, run, *salvage);
  if (const int status = load_front_heads(ctx, run.in, run.heads); status != retf::ok) {
    return rescue(status);
  }
  if (const int status = open_output(ctx, filein, fileout, run); status != retf::ok) {
    return status == retf::damaged ? rescue(status) : status;
  }
  if (const int status = load_main_head(ctx, run.in, run.heads); status != retf::ok) {
    return rescue(status);
  }
  ctx.events.pass_title(file_line("Decoding", filein, &fileout));
  const PackCodec codec(
      run.key, longest_stored_pack(run.in.streamed() ? max_container_size : run.in.size()));
  const int packs = decode_packs(ctx, run.in, run.out, codec, run.heads.count).status;
  if (packs != retf::ok) return rescue(packs);
  const int add = load_last_head(ctx, run.in, run.fileinsize, run.add);
  if (add == retf::io_error) return add;
  // Every pack passed its CRC: the output is complete even when the add head is not, as
  // long as it holds the stored plain size (a damaged pack count stops the packs early).
  const bool sized = run.out->position() == run.heads.ofilesize;
  if (add != retf::ok && !sized) return rescue(add);
  if (salvage != nullptr) {
    // Salvage keeps what every pack gave, and says the file head disagrees.
    *salvage = whole_report(run.heads.count, run.out->position(), sized ? add : retf::damaged);
    if (!sized) show_size_disagrees(ctx, run.heads.ofilesize, run.out->position());
    show_salvage_lines(ctx, *salvage, true);
    return commit_salvaged(ctx, run, *salvage);
  }
  // Packs that give another length than the file head states are damaged data: the
  // output is not put in place (standard output has had it, but the status says so).
  if (!sized) return retf::damaged;
  return commit_output(ctx, *run.out, add);
}

}  // namespace

Result<Decoded> decode_file(OpEnv& env, const DecodeRequest& request) {
  OpRun ctx(env, request.stdin_input, request.stdout_output);
  std::string fileout = request.output;
  const std::string& filein = request.input;
  DecodeRun run;
  run.before_commit = request.before_commit;
  const auto failed = [&](int status) { return output_fault(ctx, status, fileout, run.file); };
  const ClearOnExit clear_key(&run.key, sizeof run.key);
  if (const int status = input_present(ctx, filein); status != retf::ok) return failed(status);
  if (same_file_names(ctx, filein, fileout)) return failed(retf::output_unusable);
  // Salvage reads the packs at their offsets; decode reads a stream as it comes.
  if (const int status = request.salvage ? open_input(ctx, filein, run.in, max_container_size)
                                         : open_input_stream(ctx, filein, run.in);
      status != retf::ok) {
    return failed(status);
  }
  run.fileinsize = run.in.size();
  log_filein(ctx, "DECODE Starting...", filein, run.fileinsize);
  Decoded result;
  result.credentials = request.credentials;
  if (request.salvage) result.salvage.emplace();
  SalvageReport* salvage = result.salvage ? &*result.salvage : nullptr;
  int status = authenticate(ctx, result.credentials, run.key);
  if (status == retf::ok) status = decode_container(ctx, filein, fileout, run, salvage);
  if (status != retf::ok) return failed(status);
  const std::string written = fileout.empty() ? decoded_name(run.heads.ofilename) : fileout;
  result.facts = loaded_facts(filein, written, run.heads, run.fileinsize, run.add);
  result.name_shortened = run.name_shortened;
  return result;
}

std::string stored_output_name(const std::string& filein) {
  FileSource in;
  std::string version;
  std::string ofilename;
  std::uint32_t ofilesize = 0;
  if (!in.open(filein) || !load_markhead(in, version) || !version_matches(version) ||
      !load_filehead(in, ofilename, ofilesize)) {
    return {};
  }
  return decoded_name(ofilename);
}

bool holds_container(const std::string& path) {
  FileSource in;
  std::string version;
  std::string ofilename;
  std::uint32_t ofilesize = 0;
  return in.open(path) && load_markhead(in, version) && load_filehead(in, ofilename, ofilesize);
}

Result<Decoded> decode(OpEnv& env, const DecodeRequest& request) {
  return request.test ? test_file(env, request) : decode_file(env, request);
}

}  // namespace orv
