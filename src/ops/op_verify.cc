// ORV.TEST: a container read and checked completely, nothing written.
#include "ops/env.h"
#include "ops/op_common.h"
#include "ops/operations.h"
#include "ops/pack_codec.h"

namespace orv {
namespace {

int verify_packs(OpContext& ctx, FileSource& in, std::int64_t key, std::uint32_t count) {
  const int row = progress_row(ctx.console);
  PackCodec codec;
  std::string coded;
  std::string plain;
  for (std::int64_t i = 1; i <= count; ++i) {
    show_progress(ctx, row, i, count);
    std::uint32_t sizepack = 0;
    std::uint32_t filecrcpack = 0;
    if (!load_packhead(in, sizepack, filecrcpack) || !in.read(sizepack, coded)) {
      return read_failure(ctx, in);
    }
    const std::uint16_t crcpack = codec.decode(coded, key, plain);
    if (crcpack != filecrcpack) return retf::auth_failed;
    log_line(ctx, "Load Pack" + num(i) + ": Ok");
    log_line(ctx, " --> SIZE_PACK_COMPRESS:", sizepack);
    log_line(ctx, " --> SIZE_PACK_ORIGINAL:", static_cast<std::int64_t>(plain.size()));
    log_line(ctx, " --> CRC_PACK          :", crcpack);
    if (const int status = poll_run(ctx); status != retf::ok) return status;
  }
  return retf::ok;
}

}  // namespace

void orv_test(OpContext& ctx, std::string& login, std::string& password, std::string& filein,
              std::string& vlsi, std::string& rspstruct, int& ret, int& retf) {
  ret = 0;
  retf = retf::ok;
  ctx.error.clear();
  ctx.signal = 0;
  FileSource in;
  if (exists(filein, "") == exists_missing || !in.open(filein)) {
    retf = retf::input_missing;
    return;
  }
  const std::int64_t fileinsize = in.size();
  log_filein(ctx, "TEST Starting...", filein, fileinsize);
  std::int64_t key = 0;
  LoadedHeads heads;
  AddHeadValues add;
  retf = authenticate(ctx, login, password, vlsi, key);
  if (retf == retf::ok) {
    log_line(ctx, "----------------------------- Load file");
    retf = load_front_heads(ctx, in, heads);
  }
  if (retf == retf::ok) retf = load_main_head(ctx, in, heads);
  if (retf == retf::ok) {
    ctx.console.print_line(file_line("Test", filein, nullptr));
    retf = verify_packs(ctx, in, key, heads.count);
  }
  if (retf == retf::ok) retf = load_add_head(ctx, in, fileinsize, add);
  if (retf == retf::ok) retf = poll_run(ctx);
  if (retf != retf::ok) return;
  put_load_record(rspstruct, &vlsi, &login, filein, heads, fileinsize, add);
  ret = ret_done;
}

}  // namespace orv
