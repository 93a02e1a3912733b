// ORV.DECODE: a container back into its plain file, every pack checked by its CRC.
#include "ops/env.h"
#include "ops/op_common.h"
#include "ops/operations.h"
#include "ops/pack_codec.h"
#include "ops/safe_output.h"

namespace orv {
namespace {

// The output name when none is given: the stored name reduced to its base name, so a
// container cannot direct the write outside the current directory.
bool resolve_fileout(std::string& fileout, const std::string& ofilename) {
  if (!fileout.empty()) return true;
  const std::string base = filehead_name(ofilename);
  if (base.empty() || base == "." || base == "..") return false;
  fileout = base;
  return true;
}

int write_failed(OpContext& ctx, const SafeOutput& out) {
  ctx.error = out.error();
  return retf::io_error;
}

int decode_packs(OpContext& ctx, FileSource& in, SafeOutput& out, std::int64_t key,
                 std::uint32_t count) {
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
    if (!out.write(plain)) return write_failed(ctx, out);
    log_line(ctx, "Load Pack" + num(i) + ": Ok");
    log_line(ctx, " --> SIZE_PACK_COMPRESS:", sizepack);
    log_line(ctx, " --> SIZE_PACK_ORIGINAL:", static_cast<std::int64_t>(plain.size()));
    log_line(ctx, " --> CRC_PACK          :", crcpack);
    if (const int status = poll_run(ctx); status != retf::ok) return status;
  }
  return retf::ok;
}

// Puts the finished output in place; a failure there replaces `status`.
int commit_output(OpContext& ctx, SafeOutput& out, int status) {
  if (const int polled = poll_run(ctx); polled != retf::ok) return polled;
  if (!out.commit()) return write_failed(ctx, out);
  return status;
}

struct DecodeRun {
  FileSource in;
  SafeOutput out;
  std::int64_t fileinsize = 0;
  std::int64_t key = 0;
  LoadedHeads heads;
  AddHeadValues add;
};

int decode_container(OpContext& ctx, const std::string& filein, std::string& fileout,
                     DecodeRun& run) {
  log_line(ctx, "----------------------------- Load file");
  if (const int status = load_front_heads(ctx, run.in, run.heads); status != retf::ok) return status;
  if (!resolve_fileout(fileout, run.heads.ofilename)) return retf::damaged;
  if (!output_target_usable(fileout, filein) || !run.out.open(fileout)) {
    return retf::output_unusable;
  }
  if (const int status = load_main_head(ctx, run.in, run.heads); status != retf::ok) return status;
  ctx.console.print_line(file_line("Decoding", filein, &fileout));
  const int packs = decode_packs(ctx, run.in, run.out, run.key, run.heads.count);
  if (packs != retf::ok) return packs;
  const int add = load_add_head(ctx, run.in, run.fileinsize, run.add);
  if (add == retf::io_error) return add;
  // Every pack passed its CRC: the output is complete even when the add head is not, as
  // long as it holds the stored plain size (a damaged pack count stops the packs early).
  if (add != retf::ok && run.out.position() != run.heads.ofilesize) return add;
  return commit_output(ctx, run.out, add);
}

}  // namespace

void orv_decode(OpContext& ctx, std::string& login, std::string& password, std::string& filein,
                std::string& fileout, std::string& vlsi, std::string& rspstruct, int& ret,
                int& retf) {
  ret = 0;
  retf = retf::ok;
  ctx.error.clear();
  ctx.signal = 0;
  DecodeRun run;
  if (exists(filein, "") == exists_missing) {
    retf = retf::input_missing;
    return;
  }
  if (filein == fileout) {
    retf = retf::output_unusable;
    return;
  }
  if (!run.in.open(filein)) {
    retf = retf::input_missing;
    return;
  }
  run.fileinsize = run.in.size();
  log_filein(ctx, "DECODE Starting...", filein, run.fileinsize);
  retf = authenticate(ctx, login, password, vlsi, run.key);
  if (retf == retf::ok) retf = decode_container(ctx, filein, fileout, run);
  if (retf != retf::ok) return;
  put_load_record(rspstruct, &vlsi, &login, filein, run.heads, run.fileinsize, run.add);
  ret = ret_done;
}

}  // namespace orv
