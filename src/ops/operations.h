// The operations on a container: encode a plain file into one, decode one back (or only
// check it: test), and read its heads (info). Each takes the environment it runs in
// (ops/op_env.h) and a request, and returns its result or one Fault (ops/status.h); it
// changes nothing of what it is given. What it shows goes to env.events, its trace to
// env.log; it never draws on a terminal itself.
//
// Files: encode and decode write into a new temporary file beside the target, named
// ".<target name>.orv-tmp-XXXXXX", and rename it into place only on success, so after a
// Fault the target is exactly as before and no temporary file remains. Two exceptions:
// decode's retf::damaged at the add head, which comes after every pack passed its CRC,
// puts the complete output in place and still returns the Fault; and an output that is
// standard output keeps what it was given before the Fault, as a pipe cannot take it
// back. A Fault with retf::interrupted comes as soon as the pack loop has seen the signal.
//
// Streams: decode and test read a container on a pipe in order as it comes, and decode
// writes each pack that passed its CRC as it goes; encode codes a pipe's packs as they
// come and writes the heads once the stream has ended, so a stream over the limit
// leaves no byte of a container. Salvage and info take a copy of a pipe first.
//
// Threads: an operation may code its packs on env.threads workers; it returns only after
// every worker has stopped, and every event and log line comes from the calling thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ops/op_env.h"
#include "ops/salvage_report.h"
#include "ops/status.h"
#include "params/result_record.h"

namespace orv {

// A login, a password and a credentials code. The password is cleared when the value
// goes away.
struct Credentials {
  std::string login = {};
  std::string password = {};
  std::string code = {};

  Credentials() = default;
  Credentials(std::string login_text, std::string password_text, std::string code_text);
  Credentials(const Credentials&) = default;
  Credentials& operator=(const Credentials&) = default;
  ~Credentials();

  bool operator==(const Credentials&) const = default;
};

struct EncodeRequest {
  std::string input = {};   // the plain file
  std::string output = {};  // the container
  // A code that is not exactly 32 characters long is replaced by a new one, and then the
  // login and the password are lower-cased; a 32-character code is kept and must match
  // the login and password as given.
  Credentials credentials = {};
  std::string description = {};
  std::string stored_name = {};  // the name the file head stores; "" stores the input's
  bool stdin_input = false;      // the input is standard input, whatever its name reads
  bool stdout_output = false;    // the output is standard output, whatever its name reads
};

struct Encoded {
  Credentials credentials = {};  // as the container takes them: the code it opens with
  ContainerFacts facts = {};     // container: the output's name, plain: the input's

  bool operator==(const Encoded&) const = default;
};

struct DecodeRequest {
  std::string input = {};   // the container
  std::string output = {};  // the plain file; "" takes the base name the container stores
  Credentials credentials = {};
  bool stdin_input = false;
  bool stdout_output = false;
  // Every pack deciphered and checked, nothing written (`output` is not used).
  bool test = false;
  // Keep going past damage: every pack that passes its CRC is written at its place and
  // every other pack's range is filled with zeros (ops/salvage.h); with `test` the ranges
  // are only found. The result then has a salvage report whose status is the flag plain
  // decode would have given (0 when nothing was damaged). A Fault, and nothing written,
  // when no pack passes.
  bool salvage = false;
  // With `salvage` and an output: called with the report once the output is complete and
  // before it is put in place (the salvage map is written then). False keeps the old
  // file as it was: the output is discarded and the decode fails with retf::io_error.
  std::function<bool(const SalvageReport&)> before_commit = {};
};

struct Decoded {
  // Login and password lower-cased, the code trimmed and upper-cased.
  Credentials credentials = {};
  ContainerFacts facts = {};  // plain: the name written, or that decode would write (test)
  std::optional<SalvageReport> salvage;  // with DecodeRequest::salvage
  // The name the container stores was longer than a directory entry takes: the file was
  // written under facts.plain, that name cut to fit with its extension kept.
  bool name_shortened = false;

  bool operator==(const Decoded&) const = default;
};

struct InfoRequest {
  std::string input = {};  // the container
  bool stdin_input = false;
};

// The heads only: no credentials, no pack is deciphered.
struct Info {
  ContainerFacts facts = {};  // plain: the name decode would write

  bool operator==(const Info&) const = default;
};

// Writes the container of `request.input` to `request.output` (asking env.approval for a
// file target first). Faults: input_missing (missing, unreadable, empty), too_large (the
// plain file or the description), auth_failed (a kept code that does not match, or an empty
// login or password), output_unusable (the input itself, refused, unwritable, or replaced
// under the run), bad_vlsi, io_error, interrupted. Nothing is in place after a Fault, except
// what a standard output was given.
Result<Encoded> encode(OpEnv& env, const EncodeRequest& request);

// Checks the credentials, then every pack's CRC, writing the plain file (or nothing, with
// `test`). Faults: input_missing, output_unusable, bad_vlsi, auth_failed (credentials or a
// pack CRC), bad_version, damaged, io_error, interrupted; with `salvage` a damaged container
// still gives a value when a pack passed. After a Fault no output is in place, except the
// complete output of a damaged add head and what a standard output was given.
Result<Decoded> decode(OpEnv& env, const DecodeRequest& request);

// Reads and checks the heads and the container's length; writes nothing. Faults:
// input_missing, bad_version, damaged, io_error, interrupted.
Result<Info> info(OpEnv& env, const InfoRequest& request);

// The name decode gives an empty output name for the container file `input`; "" when the
// container cannot tell (missing, another version, a damaged file head).
std::string stored_output_name(const std::string& input);

// True when the file `path` begins as a container does: a mark head and a file head
// whose name checksum holds, whatever the version.
bool holds_container(const std::string& path);

}  // namespace orv
