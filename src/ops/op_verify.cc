// ORV.TEST: a container read and checked completely, nothing written.
#include "ops/decode_packs.h"
#include "ops/op_common.h"
#include "ops/operations.h"
#include "ops/output_sink.h"
#include "ops/pack_codec.h"
#include "ops/pack_progress.h"
#include "ops/salvage.h"
#include "text/secure_clear.h"

namespace orv {
namespace {

struct TestRun {
  FileSource in;
  std::int64_t fileinsize = 0;
  std::int64_t key = 0;
  LoadedHeads heads;
  AddHeadValues add;
};

// Every pack checked where the chain of lengths breaks, as salvage would write them.
int salvage_test(OpContext& ctx, TestRun& run, SalvageReport& report, int title_row) {
  SalvagePlan plan(run.in, PackCodec(run.key));
  int status = retf::ok;
  if (!plan.start(ctx, run.heads, status)) return status;
  back_to_first_pass(ctx.console, title_row, true);
  return plan.finish(ctx, run.in, nullptr, run.add, report);
}

// Takes a salvage test's plain bytes only to count them, so its report gives the plain
// size the packs have, as decode's does.
class CountingSink : public OutputSink {
 public:
  bool write(std::string_view data) override {
    count_ += static_cast<std::int64_t>(data.size());
    return true;
  }
  bool write_at(std::int64_t, std::string_view) override { return true; }
  std::int64_t position() const override { return count_; }
  bool commit() override { return true; }
  const std::string& error() const override { return error_; }

 private:
  std::int64_t count_ = 0;
  std::string error_;
};

int test_container(OpContext& ctx, const std::string& filein, TestRun& run,
                   SalvageReport* salvage) {
  int title_row = 0;
  const auto rescue = [&](int status) {
    return salvage != nullptr && salvage_can_help(status)
               ? salvage_test(ctx, run, *salvage, title_row)
               : status;
  };
  log_line(ctx, "----------------------------- Load file");
  if (const int status = load_front_heads(ctx, run.in, run.heads); status != retf::ok) {
    return rescue(status);
  }
  if (const int status = load_main_head(ctx, run.in, run.heads); status != retf::ok) {
    return rescue(status);
  }
  title_row = ctx.console.row();
  ctx.console.print_line(file_line("Test", filein, nullptr));
  CountingSink counted;
  OutputSink* out = salvage != nullptr ? &counted : nullptr;
  const PackCodec codec(run.key, longest_stored_pack(run.in.size()));
  if (const int status = decode_packs(ctx, run.in, out, codec, run.heads.count);
      status != retf::ok) {
    return rescue(status);
  }
  const int add = load_add_head(ctx, run.in, run.fileinsize, run.add);
  if (salvage == nullptr || add == retf::io_error) return add != retf::ok ? add : poll_run(ctx);
  // As decode: every pack passed, so a damaged add head costs nothing when the packs hold
  // the stored plain size.
  if (add != retf::ok && counted.position() != run.heads.ofilesize) return rescue(add);
  *salvage = whole_report(run.heads.count, counted.position(), add);
  show_salvage_lines(ctx, *salvage, false);
  return poll_run(ctx);
}

void test_run(OpContext& ctx, std::string& login, std::string& password, std::string& filein,
              std::string& vlsi, std::string& rspstruct, int& ret, int& retf,
              SalvageReport* salvage) {
  begin_operation(ctx, ret, retf);
  TestRun run;
  const ClearOnExit clear_key(&run.key, sizeof run.key);
  if (!open_container(ctx, filein, run.in, retf)) return;
  run.fileinsize = run.in.size();
  log_filein(ctx, "TEST Starting...", filein, run.fileinsize);
  retf = authenticate(ctx, login, password, vlsi, run.key);
  if (retf == retf::ok) retf = test_container(ctx, filein, run, salvage);
  if (retf != retf::ok) return;
  put_load_record(rspstruct, &vlsi, &login, filein, decoded_name(run.heads.ofilename), run.heads,
                  run.fileinsize, run.add);
  ret = ret_done;
}

}  // namespace

void orv_test(OpContext& ctx, std::string& login, std::string& password, std::string& filein,
              std::string& vlsi, std::string& rspstruct, int& ret, int& retf) {
  test_run(ctx, login, password, filein, vlsi, rspstruct, ret, retf, nullptr);
}

void orv_test_salvage(OpContext& ctx, std::string& login, std::string& password,
                      std::string& filein, std::string& vlsi, std::string& rspstruct, int& ret,
                      int& retf, SalvageReport& report) {
  report = {};
  test_run(ctx, login, password, filein, vlsi, rspstruct, ret, retf, &report);
}

}  // namespace orv
