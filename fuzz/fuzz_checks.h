// The properties each fuzz target holds its input to. A check returns "" when every
// property holds, else a line saying which did not; memory faults are left to the
// sanitizers. The libFuzzer entry points and the regression tests call the same checks.
#pragma once

#include <string>
#include <string_view>

namespace orv::fuzz {

// Decode and test of arbitrary container bytes with the fixed credentials.
std::string check_container(std::string_view bytes);
// Info of arbitrary bytes.
std::string check_info(std::string_view bytes);
// The run-length coders: per-byte and block forms agree, expand(compress(x)) == x.
std::string check_rle(std::string_view bytes);
// The pack forms of the run-length coders, every scan, against the per-byte coders.
std::string check_rle_scan(std::string_view bytes);
// The parameter-file reader, from memory and from a file, and its round trip.
std::string check_cfg(std::string_view bytes);
// The credentials-code reader and its round trip through the maker.
std::string check_vlsi(std::string_view bytes);
// The command-line grammar, every parameter looked up by name.
std::string check_args(std::string_view bytes);
// The version text reader, both directions, and bin -> ver -> bin stability.
std::string check_version(std::string_view bytes);

using Check = std::string (*)(std::string_view);

}  // namespace orv::fuzz
