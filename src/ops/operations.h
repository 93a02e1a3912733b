// The four operations on a container: encode, decode, test and info. Each sets `ret` to 0
// and `retf` to retf::ok on entry; on success `ret` is ret_done and `rspstruct` holds the
// result record, on failure exactly one retf value is set (ops/status.h) and `rspstruct`
// is left as it was. Console lines, the progress bar and the log go through `ctx`.
//
// Files: encode and decode write into a new temporary file beside the target, named
// ".<target name>.orv-tmp-XXXXXX", and rename it into place only on success, so after a
// failure the target is exactly as before and no temporary file remains. The one
// exception is decode's retf::damaged at the add head, which comes after every pack
// passed its CRC: the complete output is put in place and the flag is still returned.
#pragma once

#include <string>

#include "ops/op_context.h"
#include "ops/status.h"

namespace orv {

struct SalvageReport;

// A `vlsi` not exactly 32 characters long is replaced by a new code, and then `login`
// and `password` are lower-cased in place.
void orv_encode(OpContext& ctx, std::string& login, std::string& password, std::string& filein,
                std::string& fileout, std::string& description, std::string& vlsi,
                std::string& rspstruct, int& ret, int& retf);

// Lower-cases `login` and `password`, trims and upper-cases `vlsi`. An empty `fileout`
// becomes the base name stored in the container.
void orv_decode(OpContext& ctx, std::string& login, std::string& password, std::string& filein,
                std::string& fileout, std::string& vlsi, std::string& rspstruct, int& ret,
                int& retf);

// The name orv_decode gives an empty `fileout` for the container `filein`; "" when the
// container cannot tell (missing, another version, a damaged file head).
std::string stored_output_name(const std::string& filein);

// Decode that keeps going past damage: every pack that passes its CRC is written at its
// place and every other pack's range is filled with zeros (ops/salvage.h). On success
// the output is in place and `report` tells what was lost; report.status is the flag
// orv_decode would have returned (0 when nothing was damaged). Nothing is written, and
// `retf` is set as orv_decode sets it, when no pack passes.
void orv_decode_salvage(OpContext& ctx, std::string& login, std::string& password,
                        std::string& filein, std::string& fileout, std::string& vlsi,
                        std::string& rspstruct, int& ret, int& retf, SalvageReport& report);

// Decode without any output file.
void orv_test(OpContext& ctx, std::string& login, std::string& password, std::string& filein,
              std::string& vlsi, std::string& rspstruct, int& ret, int& retf);

// Test that reports every damaged range rather than stopping at the first, as
// orv_decode_salvage does without writing anything.
void orv_test_salvage(OpContext& ctx, std::string& login, std::string& password,
                      std::string& filein, std::string& vlsi, std::string& rspstruct, int& ret,
                      int& retf, SalvageReport& report);

// The heads only: no credentials, no pack is deciphered.
void orv_info(OpContext& ctx, std::string& filein, std::string& rspstruct, int& ret, int& retf);

}  // namespace orv
