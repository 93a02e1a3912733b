// ORV.INFO: what a container's heads say, without credentials and without its packs.
#include "ops/op_common.h"
#include "ops/operations.h"
#include "text/charset.h"

namespace orv {

void orv_info(OpContext& ctx, std::string& filein, std::string& rspstruct, int& ret, int& retf) {
  begin_operation(ctx, ret, retf);
  FileSource in;
  if (!open_container(ctx, filein, in, retf)) return;
  const std::int64_t fileinsize = in.size();
  log_filein(ctx, "INFO Starting...", filein, fileinsize);
  log_line(ctx, "----------------------------- Load file");
  LoadedHeads heads;
  AddHeadValues add;
  retf = load_front_heads(ctx, in, heads);
  if (retf == retf::ok) retf = load_main_head(ctx, in, heads);
  if (retf != retf::ok) return;
  ctx.console.print_line("Info file: `" + name_from_outside(filein) + "` Ok");
  const std::uint64_t packs = std::uint64_t{heads.count} * packhead_size + heads.sizepool;
  if (!in.skip(packs)) {
    retf = read_failure(ctx, in);
    return;
  }
  retf = load_add_head(ctx, in, fileinsize, add);
  if (retf == retf::ok) retf = poll_run(ctx);
  if (retf != retf::ok) return;
  put_load_record(rspstruct, nullptr, nullptr, filein, decoded_name(heads.ofilename), heads,
                  fileinsize, add);
  ret = ret_done;
}

}  // namespace orv
