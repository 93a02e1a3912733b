// Test: a container read and checked completely, nothing written.
#include "ops/op_common.h"
#include "ops/operations.h"
#include "ops/salvage.h"
#include "pack/decode_packs.h"
#include "pack/pack_codec.h"
#include "text/secure_clear.h"

namespace orv {
namespace {

// What the first pass and a salvage after it share. Salvage goes on from the same open input, key
// and heads, however far the first pass had filled them.
struct TestRun {
  FileSource in;
  std::int64_t fileinsize = 0;
  std::int64_t key = 0;
  LoadedHeads heads;
  AddHeadValues add;
};

// Every pack checked where the chain of lengths breaks, as salvage would write them.
int salvage_test(OpRun& ctx, TestRun& run, SalvageReport& report) {
  // When start() gives false, `status` holds the reason and no second pass is announced, so the
  // screen keeps the state of the failed pass.
  SalvagePlan plan(run.in, PackCodec(run.key));
  int status = retf::ok;
  if (!plan.start(ctx, run.heads, status)) return status;
  ctx.events.second_pass(true);
  return plan.finish(ctx, run.in, nullptr, run.add, report);
}

// A null `salvage` asks for the plain test, where the first failure is the result. Otherwise a
// failure that salvage can help with leads to a second pass, and its status replaces the first
// one.
int test_container(OpRun& ctx, const std::string& filein, TestRun& run, SalvageReport* salvage) {
  const auto rescue = [&](int status) {
    return salvage != nullptr && salvage_can_help(status) ? salvage_test(ctx, run, *salvage)
                                                          : status;
  };
  log_line(ctx, "----------------------------- Load file");
  if (const int status = load_front_heads(ctx, run.in, run.heads); status != retf::ok) {
    return rescue(status);
  }
  if (const int status = load_main_head(ctx, run.in, run.heads); status != retf::ok) {
    return rescue(status);
  }
  ctx.events.pass_title(file_line("Test", filein, nullptr));
  // The bound on a stored pack comes from the input's size. A pipe has no size to go by yet, so
  // the largest container allowed stands in for it.
  const PackCodec codec(
      run.key, longest_stored_pack(run.in.streamed() ? max_container_size : run.in.size()));
  // What the packs expand to is held to the plain size the file head states.
  const PacksDecoded packs = decode_packs(ctx, run.in, nullptr, codec, run.heads.count);
  if (packs.status != retf::ok) return rescue(packs.status);
  // The add head is read before the sizes are judged, so in a plain test its failure is reported
  // ahead of a wrong plain size. An io_error ends a salvage run too. If the head states 20000
  // bytes and the packs hold 16384, the plain test returns damaged.
  const int add = load_last_head(ctx, run.in, run.fileinsize, run.add);
  const bool sized = packs.plain_bytes == run.heads.ofilesize;
  if (salvage == nullptr || add == retf::io_error) {
    if (add != retf::ok) return add;
    return sized ? poll_run(ctx) : retf::damaged;
  }
  // As decode: every pack passed, so a damaged add head costs nothing when the packs hold
  // the stored plain size.
  if (add != retf::ok && !sized) return rescue(add);
  *salvage = whole_report(run.heads.count, packs.plain_bytes, sized ? add : retf::damaged);
  // With salvage a wrong plain size is no Fault: the report carries damaged while the operation
  // still returns its value.
  if (!sized) show_size_disagrees(ctx, run.heads.ofilesize, packs.plain_bytes);
  show_salvage_lines(ctx, *salvage, false);
  return poll_run(ctx);
}

}  // namespace

Result<Decoded> test_file(OpEnv& env, const DecodeRequest& request) {
  OpRun ctx(env, request.stdin_input, false);
  const auto failed = [&](int status) { return ctx.fault(status, request.output); };
  const std::string& filein = request.input;
  TestRun run;
  // Declared after `run`, so it is destroyed first and wipes the key while that memory still
  // exists, on every return path.
  const ClearOnExit clear_key(&run.key, sizeof run.key);
  // Salvage has to go back over the container, so it cannot use a pipe read strictly in order as
  // the plain test does.
  int status = request.salvage ? open_input(ctx, filein, run.in, max_container_size)
                               : open_input_stream(ctx, filein, run.in);
  if (status != retf::ok) return failed(status);
  run.fileinsize = run.in.size();
  log_filein(ctx, "TEST Starting...", filein, run.fileinsize);
  Decoded result;
  result.credentials = request.credentials;
  if (request.salvage) result.salvage.emplace();
  // Points into `result`, so it is taken only after emplace(); null selects the plain test.
  SalvageReport* salvage = result.salvage ? &*result.salvage : nullptr;
  // Works on the result's copy of the credentials, as the request is const. The key must be set
  // before any pack is deciphered.
  status = authenticate(ctx, result.credentials, run.key);
  if (status == retf::ok) status = test_container(ctx, filein, run, salvage);
  if (status != retf::ok) return failed(status);
  result.facts =
      loaded_facts(filein, decoded_name(run.heads.ofilename), run.heads, run.fileinsize, run.add);
  return result;
}

}  // namespace orv
