#include "ops/op_common.h"

#include <algorithm>
#include <charconv>

#include "codec/checksum.h"
#include "codec/crc16.h"
#include "format/number_text.h"
#include "format/version.h"
#include "ops/env.h"
#include "ops/safe_output.h"
#include "ops/status.h"
#include "ops/vlsi.h"
#include "params/rsp.h"
#include "term/interrupt.h"
#include "text/charset.h"
#include "text/secure_clear.h"
#include "text/text.h"

namespace orv {
namespace {

constexpr int checksum_bits = 16;
constexpr std::int64_t fixed_form_limit = 10'000'000;

}  // namespace

void begin_operation(OpContext& ctx, int& ret, int& retf) {
  ret = 0;
  retf = retf::ok;
  ctx.error.clear();
  ctx.signal = 0;
}

int open_input(OpContext& ctx, const std::string& filein, FileSource& in, std::int64_t limit) {
  if (!ctx.stdin_input) {
    const bool opened = exists(filein, "") != exists_missing && in.open(filein);
    return opened ? retf::ok : retf::input_missing;
  }
  if (!in.open_stdin(limit)) {
    if (const int sig = pending_signal(); sig != 0) {
      ctx.signal = sig;
      return retf::interrupted;
    }
    ctx.error = in.error();
    return retf::io_error;
  }
  return in.size() > 0 ? retf::ok : retf::input_missing;
}

bool open_container(OpContext& ctx, const std::string& filein, FileSource& in, int& retf) {
  retf = open_input(ctx, filein, in, max_container_size);
  return retf == retf::ok;
}

bool same_file_names(const OpContext& ctx, const std::string& filein, const std::string& fileout) {
  return !ctx.stdin_input && !ctx.stdout_output && filein == fileout;
}

bool output_usable(const OpContext& ctx, const std::string& filein, const std::string& fileout) {
  return output_target_usable(fileout, ctx.stdin_input ? std::string() : filein);
}

int output_failed(OpContext& ctx, const OutputSink& out) {
  if (const int sig = pending_signal(); sig != 0) {
    ctx.signal = sig;
    return retf::interrupted;
  }
  ctx.error = out.error();
  return out.target_changed() ? retf::output_unusable : retf::io_error;
}

int output_open_failed(OpContext& ctx, const OutputSink& out) {
  if (out.target_changed()) ctx.error = out.error();
  return retf::output_unusable;
}

std::string num(std::int64_t value) {
  std::string out;
  append_num(out, value);
  return out;
}

void append_num(std::string& out, std::int64_t value) {
  // Below the exponent form a whole number is its sign or a blank, then its digits.
  if (value <= -fixed_form_limit || value >= fixed_form_limit) {
    out += number_text(static_cast<double>(value));
    return;
  }
  out += value < 0 ? '-' : ' ';
  char digits[16];
  const auto magnitude = static_cast<std::uint64_t>(value < 0 ? -value : value);
  const auto end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
  out.append(digits, end);
}

void log_line(OpContext& ctx, std::string_view text) { ctx.log.logdebug(text); }

void log_line(OpContext& ctx, std::string_view label, std::int64_t value) {
  ctx.log.logdebug(std::string(label) + num(value));
}

void log_filein(OpContext& ctx, std::string_view starting, const std::string& filein,
                std::int64_t size) {
  log_line(ctx, starting);
  log_line(ctx, "----------------------------- FILE_IN information");
  log_line(ctx, "FILE_IN:       " + name_from_outside(filein));
  log_line(ctx, "FILE_IN_SIZE: ", size);
}

std::string decoded_name(std::string_view ofilename) {
  const std::string base = filehead_name(ofilename);
  if (base == "." || base == "..") return {};
  return text_to_outside(base);
}

bool output_approved(OpContext& ctx, const std::string& target) {
  return !ctx.approve_output || ctx.approve_output(target);
}

std::string file_line(std::string_view verb, const std::string& in, const std::string* out) {
  std::string line = std::string(verb) + " file `" + name_from_outside(in) + "`";
  if (out != nullptr) line += " to `" + name_from_outside(*out) + "`";
  return line;
}

int poll_run(OpContext& ctx) {
  if (const int sig = pending_signal(); sig != 0) {
    ctx.signal = sig;
    return retf::interrupted;
  }
  if (!ctx.log.ok()) {
    ctx.error = ctx.log.error_text();
    return retf::io_error;
  }
  return retf::ok;
}

int read_failure(OpContext& ctx, const FileSource& in) { return read_failure(in, ctx.error); }

int read_failure(const FileSource& in, std::string& error) {
  if (!in.failed()) return retf::damaged;
  error = in.error();
  return retf::io_error;
}

bool version_matches(std::string_view version) {
  return version_convert(version, "ver->bin") == version_convert(current_version, "ver->bin");
}

int match_code(const std::string& login, const std::string& password, std::string& vlsi,
               CodeFields& fields) {
  if (!vlsi_load(fields.login, fields.password, fields.rand, vlsi)) return retf::bad_vlsi;
  if (checksum(lcase(login), 0, checksum_bits) % vlsi_login_modulus != fields.login) {
    return retf::auth_failed;
  }
  std::string lower = lcase(password);
  const ClearOnExit clear_lower(lower);
  if (checksum(lower, 0, checksum_bits) != fields.password) return retf::auth_failed;
  return retf::ok;
}

int authenticate(OpContext& ctx, std::string& login, std::string& password, std::string& vlsi,
                 std::int64_t& key) {
  login = lcase(login);
  lcase_in_place(password);
  CodeFields fields;
  if (const int status = match_code(login, password, vlsi, fields); status != retf::ok)
    return status;
  key = keygenerate(crc(password, 0), fields.rand);
  log_line(ctx, "----------------------------- Authentication");
  log_line(ctx, "VLSI:          " + vlsi);
  log_line(ctx, "VLSI_LOGIN:   ", fields.login);
  log_line(ctx, "VLSI_PASSWORD:", fields.password);
  log_line(ctx, "VLSI_RAND:    ", fields.rand);
  return retf::ok;
}

int load_front_heads(OpContext& ctx, FileSource& in, LoadedHeads& heads) {
  std::string version;
  const bool mark = load_markhead(in, version);
  if (in.failed()) return read_failure(ctx, in);
  if (!mark || !version_matches(version)) return retf::bad_version;
  log_line(ctx, "Load Mark_Head: Ok");
  int flags = 0;
  if (!load_filehead(in, heads.ofilename, heads.ofilesize, flags)) return read_failure(ctx, in);
  log_line(ctx, "Load File_Head: Ok");
  log_line(ctx, " --> FILE_OUT:      " + heads.ofilename);
  log_line(ctx, " --> FILE_OUT_SIZE:", heads.ofilesize);
  return retf::ok;
}

int load_main_head(OpContext& ctx, FileSource& in, LoadedHeads& heads) {
  if (!load_mainhead(in, heads.sizepool, heads.count)) return read_failure(ctx, in);
  log_line(ctx, "Load Main_Head: Ok");
  log_line(ctx, " --> SIZE_POOL:", heads.sizepool);
  log_line(ctx, " --> COUNT:    ", heads.count);
  return retf::ok;
}

int load_add_head(OpContext& ctx, FileSource& in, std::int64_t fileinsize, AddHeadValues& add) {
  if (!load_addhead(in, add.sizereal, add.datec, add.timec, add.description)) {
    return read_failure(ctx, in);
  }
  if (add.sizereal != fileinsize) return retf::damaged;
  log_line(ctx, "Load Add_Head: Ok");
  log_line(ctx, " --> FILE_IN_SIZE:", add.sizereal);
  log_line(ctx, " --> DATE_CREATE : " + add.datec);
  log_line(ctx, " --> TIME_CREATE : " + add.timec);
  log_line(ctx, " --> DESCRIPTION : " + add.description);
  return retf::ok;
}

void put_load_record(std::string& rspstruct, const std::string* vlsi, const std::string* login,
                     const std::string& filein, const std::string& file_decode,
                     const LoadedHeads& heads, std::int64_t fileinsize, const AddHeadValues& add) {
  rspstruct.clear();
  if (vlsi != nullptr) rspput(rspstruct, "VLSI", "s", 0, *vlsi);
  if (login != nullptr) rspput(rspstruct, "LOGIN", "s", 0, *login);
  rspput(rspstruct, "FILE_ENCODE", "s", 0, filein);
  rspput(rspstruct, "FILE_DECODE", "s", 0, file_decode);
  rspput(rspstruct, "FILE_ENCODE_SIZE", "d", static_cast<double>(fileinsize), "");
  rspput(rspstruct, "FILE_DECODE_SIZE", "d", static_cast<double>(heads.ofilesize), "");
  rspput(rspstruct, "DATE", "s", 0, add.datec);
  rspput(rspstruct, "TIME", "s", 0, add.timec);
  rspput(rspstruct, "DESCRIPTION", "s", 0, add.description);
}

}  // namespace orv
