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

// Decode without any output file.
void orv_test(OpContext& ctx, std::string& login, std::string& password, std::string& filein,
              std::string& vlsi, std::string& rspstruct, int& ret, int& retf);

// The heads only: no credentials, no pack is deciphered.
void orv_info(OpContext& ctx, std::string& filein, std::string& rspstruct, int& ret, int& retf);

}  // namespace orv
