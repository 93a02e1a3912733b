// The pack loop of decode and test: the container's packs read in order, deciphered,
// expanded and checked on the workers, and taken back in order, with progress and log
// lines exactly as pack by pack.
#pragma once

#include <cstdint>

#include "io/file_source.h"
#include "io/output_sink.h"
#include "pack/pack_codec.h"
#include "pack/pack_run.h"

namespace orv {

// Reads `count` packs from `in` (positioned at the first pack head) and writes their
// plain bytes to `out`, or only checks them when `out` is null. Returns retf::ok, with
// `in` right after the last pack, or the status of the first pack that failed.
int decode_packs(PackRun& ctx, FileSource& in, OutputSink* out, const PackCodec& codec,
                 std::uint32_t count);

}  // namespace orv
