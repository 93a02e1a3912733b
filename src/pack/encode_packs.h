// The pack loop of encode: the plain file's packs coded on the workers and written to
// the container in order, with progress and log lines exactly as pack by pack.
#pragma once

#include <cstdint>
#include <string>

#include "io/file_source.h"
#include "io/output_sink.h"
#include "pack/pack_codec.h"
#include "pack/pack_run.h"

namespace orv {

struct EncodeInput {
  const FileSource& in;  // the plain file, read at pack offsets
  const std::string& filein;
  std::int64_t fileinsize = 0;
  std::int64_t count = 0;  // packs
};

// Writes every pack head and its data to `out`; `poolsize` gets the sum of the pack data
// lengths. Returns retf::ok or the status of the first pack that failed.
int encode_packs(PackRun& ctx, const EncodeInput& input, const PackCodec& codec, OutputSink& out,
                 std::int64_t& poolsize);

// What a stream's packs came to.
struct StreamTotals {
  std::int64_t plain = 0;  // bytes read
  std::int64_t count = 0;  // packs
  std::int64_t poolsize = 0;
};

// Reads `in` to its end and writes every pack head and its data to `out`, coding the
// packs while the stream comes. No progress is shown while it does: the pack count is
// known only at the end, and the progress of every pack follows then. Returns retf::ok,
// retf::too_large (with nothing in ctx.error) as soon as the stream holds more than
// `limit` bytes, or the status of the first pack or read that failed.
int encode_stream_packs(PackRun& ctx, FileSource& in, const PackCodec& codec, OutputSink& out,
                        std::int64_t limit, StreamTotals& totals);

}  // namespace orv
