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

}  // namespace orv
