// Encode: a plain file into a container, head by head and pack by pack.
#include <unistd.h>

#include "codec/checksum.h"
#include "codec/crc16.h"
#include "format/binfield.h"
#include "io/env.h"
#include "io/safe_output.h"
#include "io/spill_buffer.h"
#include "io/stdout_output.h"
#include "ops/op_common.h"
#include "ops/operations.h"
#include "ops/vlsi.h"
#include "pack/encode_packs.h"
#include "text/charset.h"
#include "text/product.h"
#include "text/secure_clear.h"
#include "text/text.h"

namespace orv {
namespace {

constexpr int checksum_bits = 16;

struct EncodeFiles {
  FileSource in;
  SafeOutput file;
  StdoutOutput stream{STDOUT_FILENO};
  OutputSink* out = &file;
};

// The container's sink: standard output, or a new file beside `fileout`.
int open_output(OpRun& ctx, const std::string& filein, const std::string& fileout,
                EncodeFiles& files) {
  if (ctx.stdout_output) {
    files.out = &files.stream;
    // The heads are written once their values are known: a pipe takes the container in
    // order, with nothing to correct.
    files.stream.open_in_order();
    return retf::ok;
  }
  if (same_file_names(ctx, filein, fileout)) return retf::output_unusable;
  if (!output_usable(ctx, filein, fileout) || !output_approved(ctx, fileout)) {
    return retf::output_unusable;
  }
  // The container has the input's permission bits; from a stream, those of a new file.
  return files.file.open(fileout, files.in.mode()) ? retf::ok : output_open_failed(ctx, files.file);
}

// A supplied code is kept only for the credentials it was made for, as decode checks
// them: a container no one could open is never written.
int check_kept_code(const std::string& login, const std::string& password, std::string vlsi) {
  if (vlsi.size() != vlsi_length) return retf::ok;  // a new code is made
  CodeFields fields;
  const int status = match_code(login, password, vlsi, fields);
  return status == retf::bad_vlsi ? retf::ok : status;  // malformed: stopped where it is read
}

std::string too_large_text(const std::string& filein) {
  return "File: `" + filein + "` is too large: a container holds at most " +
         std::to_string(max_plain_size) + " bytes (" + std::to_string(max_pack_count) + " packs)";
}

// True when the rest of a stream holds more than `limit` bytes; what it reads is dropped.
bool stream_over(FileSource& in, std::int64_t limit) {
  char sink[4096];
  std::int64_t total = 0;
  while (total <= limit) {
    const std::size_t n = in.read_some(sink, 1, sizeof sink);
    if (n == 0) break;
    total += static_cast<std::int64_t>(n);
  }
  return total > limit;
}

int output_checks(OpRun& ctx, const std::string& login, const std::string& password,
                  const std::string& filein, const std::string& fileout,
                  const std::string& description, const std::string& vlsi, EncodeFiles& files) {
  if (description.size() > max_description) {
    ctx.error = "The description is too long: a container holds at most " +
                std::to_string(max_description) + " bytes of it";
    return retf::too_large;
  }
  if (const int status = check_kept_code(login, password, vlsi); status != retf::ok) return status;
  if (const int status = open_output(ctx, filein, fileout, files); status != retf::ok)
    return status;
  if (login.empty() || password.empty()) return retf::auth_failed;
  return retf::ok;
}

// A stream's size is known only at its end, so its checks come first; a stream that
// fails one still gives the status of one that is too large when it is.
int encode_checks(OpRun& ctx, const std::string& login, const std::string& password,
                  const std::string& filein, const std::string& fileout,
                  const std::string& description, const std::string& vlsi, EncodeFiles& files) {
  if (const int status = open_input_stream(ctx, filein, files.in); status != retf::ok) {
    return status;
  }
  if (!files.in.streamed() && pack_count(files.in.size()) > max_pack_count) {
    ctx.error = too_large_text(filein);
    return retf::too_large;
  }
  const int status = output_checks(ctx, login, password, filein, fileout, description, vlsi, files);
  if (status != retf::ok && files.in.streamed() && stream_over(files.in, max_plain_size)) {
    ctx.error = too_large_text(filein);
    return retf::too_large;
  }
  return status;
}

// Makes a new code unless a 32-character one was supplied; logs the credentials.
void settle_credentials(OpRun& ctx, Credentials& credentials, std::int64_t rand) {
  std::string& login = credentials.login;
  std::string& password = credentials.password;
  std::string& vlsi = credentials.code;
  if (vlsi.size() != vlsi_length) {
    vlsi.clear();
    login = lcase(login);
    lcase_in_place(password);
    vlsi_make(checksum(login, 0, checksum_bits), checksum(password, 0, checksum_bits), rand, vlsi,
              ctx.env.random);
  }
  log_line(ctx, "----------------------------- Authentication");
  log_line(ctx, "VLSI:          " + vlsi);
  log_line(ctx, "VLSI_LOGIN:   ", checksum(login, 0, checksum_bits));
  log_line(ctx, "VLSI_PASSWORD:", checksum(password, 0, checksum_bits));
  log_line(ctx, "VLSI_RAND:    ", rand);
}

struct PackLoop {
  std::int64_t fileinsize = 0;
  std::int64_t count = 0;
  std::int64_t key = 0;
  std::int64_t poolsize = 0;
};

int write_packs(OpRun& ctx, EncodeFiles& files, const std::string& filein, PackLoop& loop,
                OutputSink& out) {
  const EncodeInput input{files.in, filein, loop.fileinsize, loop.count};
  return encode_packs(ctx, input, PackCodec(loop.key, longest_encoded_pack(loop.fileinsize)), out,
                      loop.poolsize);
}

// Coded packs of a stream or of a file encoded into a pipe, up to this size, wait in
// memory for their heads; more go to a temporary file.
constexpr std::size_t aside_in_memory = std::size_t{1} << 20;

// True when the container goes to a pipe (or a terminal), which takes it in order: the
// heads first, so the packs are coded before them and set aside.
bool packs_aside(const EncodeFiles& files) {
  return files.out == &files.stream && !files.stream.in_place();
}

int write_add_head(OpRun& ctx, EncodeFiles& files, const std::string& description,
                   std::int64_t& sizereal) {
  Clock& clock = ctx.env.clock;
  sizereal =
      files.out->position() + static_cast<std::int64_t>(addhead_fixed_size + description.size());
  std::string head;
  save_addhead(head, static_cast<std::uint32_t>(sizereal), clock.date(), clock.time(), description);
  if (!files.out->write(head)) return output_failed(ctx, *files.out);
  log_line(ctx, "Save Add_Head: Ok");
  log_line(ctx, " --> FILE_IN_SIZE:", sizereal);
  log_line(ctx, " --> DATE_CREATE : " + clock.date());
  log_line(ctx, " --> TIME_CREATE : " + clock.time());
  log_line(ctx, " --> DESCRIPTION : " + description);
  return retf::ok;
}

// The heads written before the packs: the main head, right after the file head whose
// last field is the plain size, holds the totals the packs give.
struct LeadingHeads {
  int status = retf::ok;
  std::int64_t main_head_at = 0;
};

// Bytes of the file head's plain size.
constexpr int plain_size_bytes = 4;

// Writes the mark, file and main heads with the loop's totals as they stand. A file's
// plain size is known (and logged) here; a stream's only once it has ended.
LeadingHeads write_leading_heads(OpRun& ctx, EncodeFiles& files, const EncodeRequest& request,
                                 const PackLoop& loop, bool plain_size_known) {
  log_line(ctx, "----------------------------- Save file");
  std::string head;
  save_markhead(head, product_banner, current_version);
  if (!files.out->write(head)) return {output_failed(ctx, *files.out)};
  log_line(ctx, "Save Mark_Head: Ok");
  head.clear();
  const std::string& named = request.stored_name.empty() ? request.input : request.stored_name;
  save_filehead(head, name_from_outside(named), static_cast<std::uint32_t>(loop.fileinsize),
                ctx.env.random);
  if (!files.out->write(head)) return {output_failed(ctx, *files.out)};
  LeadingHeads heads;
  heads.main_head_at = files.out->position();
  log_line(ctx, "Save File_Head: Ok");
  log_line(ctx, " --> FILE_IN:      " + name_from_outside(request.input));
  if (plain_size_known) log_line(ctx, " --> FILE_IN_SIZE:", loop.fileinsize);
  head.clear();
  save_mainhead(head, static_cast<std::uint32_t>(loop.poolsize),
                static_cast<std::uint32_t>(loop.count));
  if (!files.out->write(head)) return {output_failed(ctx, *files.out)};
  log_line(ctx, "Save Main_Head: Ok");
  return heads;
}

// Puts the totals the packs gave into the heads written before them.
int correct_heads(OpRun& ctx, EncodeFiles& files, const PackLoop& loop, const LeadingHeads& heads) {
  std::string head;
  save_mainhead(head, static_cast<std::uint32_t>(loop.poolsize),
                static_cast<std::uint32_t>(loop.count));
  if (!files.out->write_at(heads.main_head_at - plain_size_bytes,
                           le_field(loop.fileinsize, plain_size_bytes)) ||
      !files.out->write_at(heads.main_head_at, head)) {
    return output_failed(ctx, *files.out);
  }
  log_line(ctx, "Correct Main_Head: Ok");
  return retf::ok;
}

// Writes a container whose packs `code_packs(out)` codes into `out`. Into a file the packs
// go straight after heads whose totals are corrected at the end; into a pipe the main head
// before the packs needs the pool size (the sum of the coded pack lengths), so the packs
// are coded first and set aside, and follow their heads. The bytes are the same either
// way. `code_packs` puts the totals into `loop`; a stream's plain size is known only
// once it has been coded.
template <class CodePacks>
int write_container(OpRun& ctx, EncodeFiles& files, const EncodeRequest& request, PackLoop& loop,
                    bool plain_size_known, const CodePacks& code_packs, std::int64_t& sizereal) {
  const bool in_order = packs_aside(files);
  SpillBuffer aside(aside_in_memory);
  if (in_order) {
    if (const int status = code_packs(aside); status != retf::ok) return status;
  }
  const LeadingHeads heads = write_leading_heads(ctx, files, request, loop, plain_size_known);
  if (heads.status != retf::ok) return heads.status;
  if (in_order) {
    if (!aside.finish()) return output_failed(ctx, aside);
    if (!aside.send_to(*files.out)) return output_failed(ctx, *files.out);
  } else if (const int status = code_packs(*files.out); status != retf::ok) {
    return status;
  }
  if (const int status = write_add_head(ctx, files, request.description, sizereal);
      status != retf::ok) {
    return status;
  }
  if (!in_order) {
    if (const int status = correct_heads(ctx, files, loop, heads); status != retf::ok) {
      return status;
    }
  }
  if (!plain_size_known) log_line(ctx, " --> FILE_IN_SIZE:", loop.fileinsize);
  log_line(ctx, " --> SIZE_POOL:", loop.poolsize);
  log_line(ctx, " --> COUNT:    ", loop.count);
  return retf::ok;
}

// A container from a file, its size known before the packs are coded.
int write_file_container(OpRun& ctx, EncodeFiles& files, const EncodeRequest& request,
                         PackLoop& loop, std::int64_t& sizereal) {
  const auto code_packs = [&](OutputSink& out) {
    ctx.events.pass_title(file_line("Encoding", request.input, &request.output));
    return write_packs(ctx, files, request.input, loop, out);
  };
  return write_container(ctx, files, request, loop, true, code_packs, sizereal);
}

// A container from a stream, the packs coded while it is read; its totals are known
// once it has ended.
int write_stream_container(OpRun& ctx, EncodeFiles& files, const EncodeRequest& request,
                           PackLoop& loop, std::int64_t& sizereal) {
  const PackCodec codec(loop.key, longest_encoded_pack(pack_plain_size));
  loop.fileinsize = loop.count = loop.poolsize = 0;  // until the stream has ended
  StreamTotals totals;
  const auto code_packs = [&](OutputSink& out) {
    ctx.events.pass_title(file_line("Encoding", request.input, &request.output));
    const int status = encode_stream_packs(ctx, files.in, codec, out, max_plain_size, totals);
    if (status == retf::too_large) ctx.error = too_large_text(request.input);
    loop.fileinsize = totals.plain;
    loop.count = totals.count;
    loop.poolsize = totals.poolsize;
    return status;
  };
  return write_container(ctx, files, request, loop, false, code_packs, sizereal);
}

}  // namespace

Result<Encoded> encode(OpEnv& env, const EncodeRequest& request) {
  OpRun ctx(env, request.stdin_input, request.stdout_output);
  Credentials credentials = request.credentials;
  EncodeFiles files;
  const auto failed = [&](int status) {
    return output_fault(ctx, status, request.output, files.file);
  };
  if (const int status =
          encode_checks(ctx, credentials.login, credentials.password, request.input, request.output,
                        request.description, credentials.code, files);
      status != retf::ok) {
    return failed(status);
  }
  PackLoop loop;
  loop.fileinsize = files.in.size();
  loop.count = pack_count(loop.fileinsize);
  log_filein(ctx, "ENCODE Starting...", request.input, loop.fileinsize);
  std::int64_t rand = 0;
  if (!code_rand(credentials.code, env.random, rand)) return failed(retf::bad_vlsi);
  const ClearOnExit clear_key(&loop.key, sizeof loop.key);
  {
    std::string lower = lcase(credentials.password);
    const ClearOnExit clear_lower(lower);
    loop.key = working_key(crc(lower, 0), rand);
  }
  settle_credentials(ctx, credentials, rand);
  std::int64_t sizereal = 0;
  int status = files.in.streamed() ? write_stream_container(ctx, files, request, loop, sizereal)
                                   : write_file_container(ctx, files, request, loop, sizereal);
  if (status == retf::ok) status = poll_run(ctx);
  if (status == retf::ok && !files.out->commit()) status = output_failed(ctx, *files.out);
  if (status != retf::ok) return failed(status);
  return Encoded{std::move(credentials),
                 ContainerFacts{request.output, request.input, sizereal, loop.fileinsize,
                                env.clock.date(), env.clock.time(), request.description}};
}

}  // namespace orv
