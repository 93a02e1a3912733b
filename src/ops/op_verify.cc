// ORV.TEST: a container read and checked completely, nothing written.
#include "ops/decode_packs.h"
#include "ops/op_common.h"
#include "ops/operations.h"
#include "ops/pack_codec.h"

namespace orv {

void orv_test(OpContext& ctx, std::string& login, std::string& password, std::string& filein,
              std::string& vlsi, std::string& rspstruct, int& ret, int& retf) {
  begin_operation(ctx, ret, retf);
  FileSource in;
  if (!open_container(ctx, filein, in, retf)) return;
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
    retf = decode_packs(ctx, in, nullptr, PackCodec(key), heads.count);
  }
  if (retf == retf::ok) retf = load_add_head(ctx, in, fileinsize, add);
  if (retf == retf::ok) retf = poll_run(ctx);
  if (retf != retf::ok) return;
  put_load_record(rspstruct, &vlsi, &login, filein, heads, fileinsize, add);
  ret = ret_done;
}

}  // namespace orv
