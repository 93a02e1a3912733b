// Pieces the four operations share: number text for log lines, the per-pack progress,
// the credentials check of decode and test, and the end-of-pack polls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "format/number_text.h"
#include "io/file_source.h"
#include "io/output_sink.h"
#include "io/safe_output.h"
#include "ops/op_run.h"
#include "ops/operations.h"
#include "pack/pack_run.h"

namespace orv {

inline constexpr std::string_view current_version = "3.00";

void log_line(OpRun& ctx, std::string_view text);
void log_line(OpRun& ctx, std::string_view label, std::int64_t value);

// "----------------------------- FILE_IN information" and the two lines after it; a
// stream, whose size is known only at its end (`size` -1), has no size line here.
void log_filein(OpRun& ctx, std::string_view starting, const std::string& filein,
                std::int64_t size);

// The most a container can be: its length field has 32 bits.
inline constexpr std::int64_t max_container_size = 0xFFFFFFFF;

// Opens an operation's input: standard input when ctx.stdin_input (read up to `limit`
// + 1 bytes), else the file `filein`; a pipe given by name (a FIFO, process
// substitution's /dev/fd/63) is read as standard input would be. Returns 0, or
// retf::input_missing (missing, unreadable or empty: ctx.error then holds the system's
// reason when it gave one beyond a missing file), retf::io_error or retf::interrupted.
int open_input(OpRun& ctx, const std::string& filein, FileSource& in, std::int64_t limit);

// As open_input, but standard input (or a named pipe) that is not a regular file is
// read front to back as a stream (FileSource::open_stdin_stream), with no copy and no
// limit of its own.
int open_input_stream(OpRun& ctx, const std::string& filein, FileSource& in);

// retf::input_missing (with the reason as open_input gives it) when the input named is
// a file that open_input would refuse; a pipe is not opened here.
int input_present(OpRun& ctx, const std::string& filein);

// True when the input and output are named alike and are both files, so that writing
// one would destroy the other.
bool same_file_names(const OpRun& ctx, const std::string& filein, const std::string& fileout);

// True when `fileout` can take the operation's output: output_target_usable, with
// standard input no file the output could be. False, with the system's reason in
// ctx.error when the place's state cannot explain it, when it cannot.
bool output_usable(OpRun& ctx, const std::string& filein, const std::string& fileout);

// The Fault of an operation that failed with `status` while writing `output` to `file`:
// the temporary file is removed now, and one the directory would not let go is named.
Fault output_fault(const OpRun& ctx, int status, std::string output, SafeOutput& file);

// The status for an output that did not open: retf::output_unusable, with the reason in
// ctx.error when the target was refused rather than unwritable, or the system's reason
// when the place's state cannot explain it (too many open files, a read-only system).
int output_open_failed(OpRun& ctx, const SafeOutput& out);

// The name a stored file name is decoded to, so that a container can neither direct the
// write outside the current directory nor drive a terminal or the file system with it:
// its base name in the outside form, each control byte as "_", "-" (which a report read
// back takes for standard output) as "./-", and a name longer than a directory entry
// takes cut to fit, its extension kept. "" for an empty base, "." or "..".
struct DecodedName {
  std::string name;
  bool shortened = false;  // the stored name was too long for the file system
};
DecodedName decoded_name_of(std::string_view ofilename);
std::string decoded_name(std::string_view ofilename);

// What ctx.env.approval says of `target`; true when there is none.
bool output_approved(OpRun& ctx, const std::string& target);

// The line "<verb> file `in`" (+ " to `out`" when `out` is given).
std::string file_line(std::string_view verb, const std::string& in, const std::string* out);

// True when the stored version converts to the same record as ours.
bool version_matches(std::string_view version);

// The three fields a credentials code carries.
struct CodeFields {
  std::int64_t login = 0;
  std::int64_t password = 0;
  std::int64_t rand = 0;
};

// Reads `vlsi` (trimmed and upper-cased in place) into `fields` and compares the
// checksums of the lower-cased login (modulo 10000) and password with them. Returns 0,
// retf::bad_vlsi or retf::auth_failed.
int match_code(const std::string& login, const std::string& password, std::string& vlsi,
               CodeFields& fields);

// The credentials of decode and test: lower-cases login and password, reads the code
// (trimmed and upper-cased) and compares the checksums (the login's modulo 10000). Logs
// the authentication lines on success. Returns 0, retf::bad_vlsi or retf::auth_failed;
// `key` gets the working key.
int authenticate(OpRun& ctx, Credentials& credentials, std::int64_t& key);

// The text the log and the result record show for the load heads.
struct LoadedHeads {
  std::string ofilename;
  std::uint32_t ofilesize = 0;
  std::uint32_t sizepool = 0;
  std::uint32_t count = 0;
};

// The mark and file heads, logged as they pass ("Load file" section). 0 or a retf value.
int load_front_heads(OpRun& ctx, FileSource& in, LoadedHeads& heads);
// The main head, logged. 0 or a retf value.
int load_main_head(OpRun& ctx, FileSource& in, LoadedHeads& heads);

struct AddHeadValues {
  std::uint32_t sizereal = 0;
  std::string datec;
  std::string timec;
  std::string description;
};

// Reads the add head and compares the container length; logs it when it passes.
int load_add_head(OpRun& ctx, FileSource& in, std::int64_t fileinsize, AddHeadValues& add);
// As load_add_head; for a stream `fileinsize` then gets the stream's length, read to its
// end (up to one byte past the largest container), to compare with.
int load_last_head(OpRun& ctx, FileSource& in, std::int64_t& fileinsize, AddHeadValues& add);

// The line and log line of a salvage whose packs all passed but give `packs_total`
// plain bytes where the file head states `stated`.
void show_size_disagrees(OpRun& ctx, std::int64_t stated, std::int64_t packs_total);

// decode() of a request with `test`: every pack checked, nothing written.
Result<Decoded> test_file(OpEnv& env, const DecodeRequest& request);

// What decode, test and info report of the container `filein`: `file_decode` is the name
// a decode wrote, or would write.
ContainerFacts loaded_facts(const std::string& filein, const std::string& file_decode,
                            const LoadedHeads& heads, std::int64_t fileinsize,
                            const AddHeadValues& add);

}  // namespace orv
