// Info: what a container's heads say, without credentials and without its packs.
#include "ops/op_common.h"
#include "ops/operations.h"
#include "text/charset.h"

namespace orv {

Result<Info> info(OpEnv& env, const InfoRequest& request) {
  OpRun ctx(env, request.stdin_input, false);
  const auto failed = [&](int status) { return ctx.fault(status, {}); };
  const std::string& filein = request.input;
  FileSource in;
  // A pipe is read in order: the heads, the pack data passed over, the add head.
  int status = open_input_stream(ctx, filein, in);
  if (status != retf::ok) return failed(status);
  std::int64_t fileinsize = in.size();
  log_filein(ctx, "INFO Starting...", filein, fileinsize);
  log_line(ctx, "----------------------------- Load file");
  LoadedHeads heads;
  AddHeadValues add;
  status = load_front_heads(ctx, in, heads);
  if (status == retf::ok) status = load_main_head(ctx, in, heads);
  if (status != retf::ok) return failed(status);
  ctx.events.line("Info file: `" + filein + "` Ok");
  const std::uint64_t packs = std::uint64_t{heads.count} * packhead_size + heads.sizepool;
  if (!in.skip(packs)) return failed(read_failure(ctx, in));
  status = load_last_head(ctx, in, fileinsize, add);
  if (status == retf::ok) status = poll_run(ctx);
  if (status != retf::ok) return failed(status);
  return Info{loaded_facts(filein, decoded_name(heads.ofilename), heads, fileinsize, add)};
}

}  // namespace orv
