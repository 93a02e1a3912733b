/*
 * Holds the steps that the operations share: opening the input, checking the output, matching
 * credentials to the code, and loading the heads of a container. Most steps return a retf status,
 * where ok means go on, and put any further explanation into ctx.error. Heads must be loaded in
 * file order, front heads, main head and, behind the packs, the add head, because each call reads
 * on from where the last one stopped. A head is logged only after it was accepted, so the log
 * shows how far a run came.
 */
#include "ops/op_common.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <utility>

#include "codec/checksum.h"
#include "codec/crc16.h"
#include "format/number_text.h"
#include "format/version.h"
#include "io/run_signal.h"
#include "io/safe_output.h"
#include "ops/status.h"
#include "ops/vlsi.h"
#include "text/charset.h"
#include "text/secure_clear.h"
#include "text/text.h"

namespace orv {
namespace {

constexpr int checksum_bits = 16;

}  // namespace

Credentials::Credentials(std::string login_text, std::string password_text, std::string code_text)
    : login(std::move(login_text)),
      password(std::move(password_text)),
      code(std::move(code_text)) {}

// Only the password is wiped; login and code are left as they are.
Credentials::~Credentials() { secure_clear(password); }

namespace {

// Why an input could not be opened, when the system said more than that it is missing.
void note_open_error(OpRun& ctx, int err) {
  // ENOENT adds nothing to what input_missing already says, so the error text stays unset for it.
  if (err != 0 && err != ENOENT)
    ctx.error = std::string("it cannot be opened: ") + std::strerror(err);
}

// A named input that is a regular file of at least one byte, opened.
int open_named_file(OpRun& ctx, const std::string& filein, FileSource& in) {
  // A file that opens but is empty gets the status of a missing one, without any text.
  if (in.open(filein)) return in.size() > 0 ? retf::ok : retf::input_missing;
  note_open_error(ctx, in.open_errno());
  return retf::input_missing;
}

// The descriptor a piped input is read from: standard input, or the pipe the input's
// name leads to, opened now (and closed once the source has its own descriptor).
class InputPipe {
 public:
  // Members are initialised in the order of their declaration, so error_ reads errno directly
  // after fd_ was opened. Declaring name_ before error_ would put a string copy in between, which
  // may change errno.
  InputPipe(const OpRun& ctx, const std::string& filein)
      : fd_(ctx.stdin_input ? STDIN_FILENO : open_named_pipe(filein)),
        owned_(!ctx.stdin_input),
        error_(fd_ < 0 ? errno : 0),
        name_(ctx.stdin_input ? std::string("-") : filein) {}
  // Standard input belongs to the process and stays open; only a pipe opened here is closed.
  ~InputPipe() {
    if (owned_ && fd_ >= 0) ::close(fd_);
  }
  InputPipe(const InputPipe&) = delete;
  InputPipe& operator=(const InputPipe&) = delete;

  int fd() const { return fd_; }
  const std::string& name() const { return name_; }

  // The status of a pipe that did not open: the run's end after a signal, else missing.
  int unopened(OpRun& ctx) const {
    // A signal can break off the wait for a pipe to open. It is asked about before errno, or the
    // interruption would be reported as a missing input.
    if (const int sig = pending_signal(); sig != 0) {
      ctx.signal = sig;
      return retf::interrupted;
    }
    note_open_error(ctx, error_);
    return retf::input_missing;
  }

 private:
  int fd_;
  bool owned_;
  int error_;
  std::string name_;
};

// A named input read as standard input is: a pipe.
bool piped(const OpRun& ctx, const std::string& filein) {
  return ctx.stdin_input || names_pipe(filein);
}

}  // namespace

// A pipe is taken as present without being opened; whether it can be opened and holds anything
// shows only in open_input or open_input_stream. A named file is opened just for this check and
// closed with probe, so the real open later can still fail.
int input_present(OpRun& ctx, const std::string& filein) {
  if (piped(ctx, filein)) return retf::ok;
  FileSource probe;
  return open_named_file(ctx, filein, probe);
}

// The limit is applied to piped input only; a named file is not measured against it here.
int open_input(OpRun& ctx, const std::string& filein, FileSource& in, std::int64_t limit) {
  if (!piped(ctx, filein)) return open_named_file(ctx, filein, in);
  const InputPipe pipe(ctx, filein);
  if (pipe.fd() < 0) return pipe.unopened(ctx);
  if (!in.open_stdin(limit, pipe.fd(), pipe.name())) {
    if (const int sig = pending_signal(); sig != 0) {
      ctx.signal = sig;
      return retf::interrupted;
    }
    ctx.error = in.error();
    return retf::io_error;
  }
  return in.size() > 0 ? retf::ok : retf::input_missing;
}

int open_input_stream(OpRun& ctx, const std::string& filein, FileSource& in) {
  if (!piped(ctx, filein)) return open_named_file(ctx, filein, in);
  const InputPipe pipe(ctx, filein);
  if (pipe.fd() < 0) return pipe.unopened(ctx);
  const bool opened = in.open_stdin_stream(pipe.fd(), pipe.name());
  // The length of a stream is not known at the start, so more() has to find out whether it holds
  // anything at all.
  if (opened && (!in.streamed() || in.more())) {
    // The test is != 0 and not > 0, so a negative size passes here, as it does in log_filein,
    // which then leaves out the size line.
    return in.size() != 0 ? retf::ok : retf::input_missing;
  }
  if (const int sig = pending_signal(); sig != 0) {
    ctx.signal = sig;
    return retf::interrupted;
  }
  // Opened without an error but with nothing to read means an empty pipe, which counts as a
  // missing input like an empty file does; the rest are real read errors.
  if (!in.failed() && opened) return retf::input_missing;
  ctx.error = in.error();
  return retf::io_error;
}

// Compares spelling only, and only when both ends are named files. Another path to the same file
// is not noticed here; output_usable passes both names on for that.
bool same_file_names(const OpRun& ctx, const std::string& filein, const std::string& fileout) {
  return !ctx.stdin_input && !ctx.stdout_output && filein == fileout;
}

namespace {

// The place's state explains a missing or closed directory or file; any other cause (no
// descriptor left, a read-only file system) is the system's to say.
bool place_explains(int err) {
  return err == 0 || err == EACCES || err == EPERM || err == ENOENT || err == ENOTDIR ||
         err == EISDIR;
}

}  // namespace

bool output_usable(OpRun& ctx, const std::string& filein, const std::string& fileout) {
  int err = 0;
  // Standard input has no file name that could clash with the target, so the name given for it is
  // not passed on.
  if (output_target_usable(fileout, ctx.stdin_input ? std::string() : filein, &err)) return true;
  if (!place_explains(err)) ctx.error = "Cannot open `" + fileout + "`: " + std::strerror(err);
  return false;
}

Fault output_fault(const OpRun& ctx, int status, std::string output, SafeOutput& file) {
  // Discarding comes first, so that left_behind() is asked about the state after the cleanup.
  file.discard();
  Fault fault = ctx.fault(status, std::move(output));
  // Searching for an empty string succeeds at position 0, so with nothing left behind the field
  // stays unset. A path that the detail already names is not reported a second time.
  if (fault.detail.find(file.left_behind()) == std::string::npos) {
    fault.left_behind = file.left_behind();
  }
  return fault;
}

int output_open_failed(OpRun& ctx, const SafeOutput& out) {
  // For a cause that the place explains, the flag alone is returned; a target that changed in the
  // meantime always gets its text.
  if (out.target_changed() || !place_explains(out.error_number())) ctx.error = out.error();
  return retf::output_unusable;
}

void log_line(OpRun& ctx, std::string_view text) { ctx.log.add_line(text); }

// num() brings its own leading space: "FILE_IN_SIZE: " with 40000 becomes "FILE_IN_SIZE:  40000",
// two spaces, which the tests compare exactly. Labels must not be padded further.
void log_line(OpRun& ctx, std::string_view label, std::int64_t value) {
  ctx.log.add_line(std::string(label) + num(value));
}

void log_filein(OpRun& ctx, std::string_view starting, const std::string& filein,
                std::int64_t size) {
  log_line(ctx, starting);
  log_line(ctx, "----------------------------- FILE_IN information");
  log_line(ctx, "FILE_IN:       " + name_from_outside(filein));
  if (size >= 0) log_line(ctx, "FILE_IN_SIZE: ", size);
}

namespace {

// The most bytes a directory entry's name may have.
constexpr std::size_t longest_entry_name = NAME_MAX;
// An extension is kept when a name is cut only if it is this short; a longer tail after
// the last dot is cut with the rest.
constexpr std::size_t longest_kept_extension = 32;

// `base` (code page 866) cut until its outside form fits a directory entry: letters
// leave the stem's end, the extension stays. Cut whole characters of the inside form, so
// no UTF-8 sequence is split.
std::string fitted_name(const std::string& base) {
  const std::size_t dot = base.rfind('.');
  // A dot in first place starts a name and not an extension, so ".profile" is all stem. The
  // extension is measured with its dot and in its outside form, where a letter may take several
  // bytes.
  const bool has_extension = dot != std::string::npos && dot > 0 &&
                             text_to_outside(base.substr(dot)).size() <= longest_kept_extension;
  std::string stem = has_extension ? base.substr(0, dot) : base;
  const std::string extension = has_extension ? base.substr(dot) : std::string();
  // Each pass drops one inside character and measures the outside form again. With a NAME_MAX of
  // 255, 200 Cyrillic letters plus ".txt" would take 404 bytes; the stem is cut to 125 letters, as
  // 125 * 2 + 4 = 254 fits and 126 letters would need 256.
  while (!stem.empty() && text_to_outside(stem + extension).size() > longest_entry_name) {
    stem.pop_back();
  }
  return text_to_outside(stem + extension);
}

}  // namespace

DecodedName decoded_name_of(std::string_view ofilename) {
  std::string base = filehead_name(ofilename);
  // These two name directories and cannot be written as files, so the caller gets an empty name.
  if (base == "." || base == "..") return {};
  // Bytes are replaced while the name is still in its inside form, one byte per character, so no
  // multi-byte sequence can be hit.
  std::replace_if(
      base.begin(), base.end(), [](char c) { return has_control_bytes(std::string_view(&c, 1)); },
      '_');
  DecodedName decoded{text_to_outside(base)};
  if (decoded.name.size() > longest_entry_name) {
    decoded.name = fitted_name(base);
    decoded.shortened = true;
  }
  // A bare "-" stands for a standard stream by convention; "./-" names a real file in the current
  // directory.
  if (decoded.name == "-") decoded.name = "./-";
  return decoded;
}

std::string decoded_name(std::string_view ofilename) { return decoded_name_of(ofilename).name; }

bool output_approved(OpRun& ctx, const std::string& target) {
  // Without an approval object every target is accepted.
  if (ctx.env.approval == nullptr) return true;
  std::string why;
  if (ctx.env.approval->approve(target, why)) return true;
  // A refusal without a reason leaves ctx.error as it was.
  if (!why.empty()) ctx.error = std::move(why);
  return false;
}

std::string file_line(std::string_view verb, const std::string& in, const std::string* out) {
  std::string line = std::string(verb) + " file `" + in + "`";
  // A null out drops the second half: "Test file `a.orv`" against "Decode file `a.orv` to
  // `a.txt`".
  if (out != nullptr) line += " to `" + *out + "`";
  return line;
}

bool version_matches(std::string_view version) {
  // Both sides are compared in binary form, so different texts that pack to the same record count
  // as the same version.
  return version_convert(version, "ver->bin") == version_convert(current_version, "ver->bin");
}

// Checks the form of the code first, then the login, then the password. Passing is no proof of the
// right password, because the checksum is a plain sum: "secret1" and "secert1" both give 0x02B7.
// Their CRCs differ, so the wrong key shows up only at the CRC of a pack.
int match_code(const std::string& login, const std::string& password, std::string& vlsi,
               CodeFields& fields) {
  if (!vlsi_load(fields.login, fields.password, fields.rand, vlsi)) return retf::bad_vlsi;
  // The code holds the login sum reduced by the modulus, so the sum is reduced here too: 10200
  // becomes 200. The password sum is compared whole.
  if (checksum(lcase(login), 0, checksum_bits) % vlsi_login_modulus != fields.login) {
    return retf::auth_failed;
  }
  std::string lower = lcase(password);
  // Wipes the lowered copy on both returns below; being declared after lower, it runs before that
  // string is freed.
  const ClearOnExit clear_lower(lower);
  if (checksum(lower, 0, checksum_bits) != fields.password) return retf::auth_failed;
  return retf::ok;
}

// Lowers login and password in the caller's own object, so later uses see the lowered forms. key
// is set and the fields are logged only on success; on failure key keeps its old value.
int authenticate(OpRun& ctx, Credentials& credentials, std::int64_t& key) {
  credentials.login = lcase(credentials.login);
  lcase_in_place(credentials.password);
  CodeFields fields;
  if (const int status =
          match_code(credentials.login, credentials.password, credentials.code, fields);
      status != retf::ok)
    return status;
  // The CRC is taken over the lowered password, so letter case does not change the key. For
  // "secret1" the CRC is 0x8962, which with 42 as the rand field gives the key 0x8938.
  key = working_key(crc(credentials.password, 0), fields.rand);
  log_line(ctx, "----------------------------- Authentication");
  log_line(ctx, "VLSI:          " + credentials.code);
  log_line(ctx, "VLSI_LOGIN:   ", fields.login);
  log_line(ctx, "VLSI_PASSWORD:", fields.password);
  log_line(ctx, "VLSI_RAND:    ", fields.rand);
  return retf::ok;
}

int load_front_heads(OpRun& ctx, FileSource& in, LoadedHeads& heads) {
  std::string version;
  const bool mark = load_markhead(in, version);
  // A read error also leaves mark false, so it is ruled out first; otherwise a failing disk would
  // be reported as a wrong version.
  if (in.failed()) return read_failure(ctx, in);
  if (!mark || !version_matches(version)) return retf::bad_version;
  log_line(ctx, "Load Mark_Head: Ok");
  if (!load_filehead(in, heads.ofilename, heads.ofilesize)) return read_failure(ctx, in);
  log_line(ctx, "Load File_Head: Ok");
  log_line(ctx, " --> FILE_OUT:      " + heads.ofilename);
  log_line(ctx, " --> FILE_OUT_SIZE:", heads.ofilesize);
  return retf::ok;
}

int load_main_head(OpRun& ctx, FileSource& in, LoadedHeads& heads) {
  if (!load_mainhead(in, heads.sizepool, heads.count)) return read_failure(ctx, in);
  log_line(ctx, "Load Main_Head: Ok");
  log_line(ctx, " --> SIZE_POOL:", heads.sizepool);
  log_line(ctx, " --> COUNT:    ", heads.count);
  return retf::ok;
}

namespace {

// The length of a stream read to its end, from where it stands; -1 after a read error.
std::int64_t stream_length(FileSource& in) {
  char sink[4096];
  // Counting starts from the bytes already consumed, so the result is the length of the whole
  // container and not just of its tail.
  std::int64_t at = in.position();
  // Ends the loop on an endless stream. The value returned is then merely above the limit and not
  // the real length.
  while (at <= max_container_size) {
    const std::size_t n = in.read_some(sink, 1, sizeof sink);
    if (n == 0) break;
    at += static_cast<std::int64_t>(n);
  }
  return in.failed() ? -1 : at;
}

// Compares the container length and logs the add head when it passes.
int check_add_head(OpRun& ctx, std::int64_t fileinsize, const AddHeadValues& add) {
  // The add head states the length of the container it belongs to, so a file that was cut or
  // extended fails here.
  if (add.sizereal != fileinsize) return retf::damaged;
  log_line(ctx, "Load Add_Head: Ok");
  log_line(ctx, " --> FILE_IN_SIZE:", add.sizereal);
  log_line(ctx, " --> DATE_CREATE : " + add.datec);
  log_line(ctx, " --> TIME_CREATE : " + add.timec);
  log_line(ctx, " --> DESCRIPTION : " + add.description);
  return retf::ok;
}

}  // namespace

int load_add_head(OpRun& ctx, FileSource& in, std::int64_t fileinsize, AddHeadValues& add) {
  if (!load_addhead(in, add.sizereal, add.datec, add.timec, add.description)) {
    return read_failure(ctx, in);
  }
  return check_add_head(ctx, fileinsize, add);
}

// For a stream, fileinsize is an output: the add head is loaded first, then the rest is drained to
// learn the length to compare with. For a named file the caller's value is used.
int load_last_head(OpRun& ctx, FileSource& in, std::int64_t& fileinsize, AddHeadValues& add) {
  if (!in.streamed()) return load_add_head(ctx, in, fileinsize, add);
  const bool loaded = load_addhead(in, add.sizereal, add.datec, add.timec, add.description);
  // The stream is drained even if the add head did not load, so fileinsize is set on that path
  // too, to -1 after a read error.
  fileinsize = stream_length(in);
  if (!loaded || fileinsize < 0) return read_failure(ctx, in);
  return check_add_head(ctx, fileinsize, add);
}

// Only tells the user and the log; it returns no status, so the caller decides whether the run
// goes on.
void show_size_disagrees(OpRun& ctx, std::int64_t stated, std::int64_t packs_total) {
  const std::string line =
      "The file head states" + num(stated) + " plain bytes; the packs hold" + num(packs_total);
  ctx.events.line(line);
  log_line(ctx, line);
}

ContainerFacts loaded_facts(const std::string& filein, const std::string& file_decode,
                            const LoadedHeads& heads, std::int64_t fileinsize,
                            const AddHeadValues& add) {
  // The values are matched by position. The container's size comes before the plain size, and
  // swapping these two would still compile.
  return ContainerFacts{filein,    file_decode, fileinsize,     heads.ofilesize,
                        add.datec, add.timec,   add.description};
}

}  // namespace orv
