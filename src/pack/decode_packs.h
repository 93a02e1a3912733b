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

struct PacksDecoded {
  int status = 0;                // retf::ok, or the status of the first pack that failed
  std::int64_t plain_bytes = 0;  // what the packs that passed expanded to
};

// Reads `count` packs from `in` (positioned at the first pack head) and writes their
// plain bytes to `out`, or only checks them when `out` is null. With retf::ok, `in` is
// right after the last pack.
PacksDecoded decode_packs(PackRun& ctx, FileSource& in, OutputSink* out, const PackCodec& codec,
                          std::uint32_t count);

}  // namespace orv
