// The pack loop of decode and test: the container's packs read in order, deciphered,
// expanded and checked on the workers, and taken back in order, with progress and log
// lines exactly as pack by pack.
#pragma once

#include <cstdint>

#include "ops/file_source.h"
#include "ops/op_run.h"
#include "ops/output_sink.h"
#include "ops/pack_codec.h"

namespace orv {

// Reads `count` packs from `in` (positioned at the first pack head) and writes their
// plain bytes to `out`, or only checks them when `out` is null. Returns retf::ok, with
// `in` right after the last pack, or the status of the first pack that failed.
int decode_packs(OpRun& ctx, FileSource& in, OutputSink* out, const PackCodec& codec,
                 std::uint32_t count);

}  // namespace orv
