// Encode: a plain file into a container, head by head and pack by pack.
#include <unistd.h>

#include "codec/checksum.h"
#include "codec/crc16.h"
#include "io/env.h"
#include "io/safe_output.h"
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
    return files.stream.open(true) ? retf::ok : output_failed(ctx, files.stream);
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

int encode_checks(OpRun& ctx, const std::string& login, const std::string& password,
                  const std::string& filein, const std::string& fileout,
                  const std::string& description, const std::string& vlsi, EncodeFiles& files) {
  if (const int status = open_input(ctx, filein, files.in, max_plain_size); status != retf::ok) {
    return status;
  }
  if (pack_count(files.in.size()) > max_pack_count) {
    ctx.error = "File: `" + filein + "` is too large: a container holds at most " +
                std::to_string(max_plain_size) + " bytes (" + std::to_string(max_pack_count) +
                " packs)";
    return retf::too_large;
  }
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

int write_packs(OpRun& ctx, EncodeFiles& files, const std::string& filein, PackLoop& loop) {
  const EncodeInput input{files.in, filein, loop.fileinsize, loop.count};
  return encode_packs(ctx, input, PackCodec(loop.key, longest_encoded_pack(loop.fileinsize)),
                      *files.out, loop.poolsize);
}

int write_container(OpRun& ctx, EncodeFiles& files, const EncodeRequest& request, PackLoop& loop,
                    std::int64_t& sizereal) {
  const std::string& filein = request.input;
  const std::string& description = request.description;
  Clock& clock = ctx.env.clock;
  log_line(ctx, "----------------------------- Save file");
  std::string head;
  save_markhead(head, product_banner, current_version);
  if (!files.out->write(head)) return output_failed(ctx, *files.out);
  log_line(ctx, "Save Mark_Head: Ok");
  head.clear();
  const std::string& named = request.stored_name.empty() ? filein : request.stored_name;
  save_filehead(head, name_from_outside(named), static_cast<std::uint32_t>(loop.fileinsize),
                ctx.env.random);
  if (!files.out->write(head)) return output_failed(ctx, *files.out);
  log_line(ctx, "Save File_Head: Ok");
  log_line(ctx, " --> FILE_IN:      " + name_from_outside(filein));
  log_line(ctx, " --> FILE_IN_SIZE:", loop.fileinsize);
  const std::int64_t mainheadseek = files.out->position();
  head.clear();
  save_mainhead(head, 0, static_cast<std::uint32_t>(loop.count));
  if (!files.out->write(head)) return output_failed(ctx, *files.out);
  log_line(ctx, "Save Main_Head: Ok");
  ctx.events.pass_title(file_line("Encoding", filein, &request.output));
  if (const int status = write_packs(ctx, files, filein, loop); status != retf::ok) return status;
  sizereal =
      files.out->position() + static_cast<std::int64_t>(addhead_fixed_size + description.size());
  head.clear();
  save_addhead(head, static_cast<std::uint32_t>(sizereal), clock.date(), clock.time(), description);
  if (!files.out->write(head)) return output_failed(ctx, *files.out);
  log_line(ctx, "Save Add_Head: Ok");
  log_line(ctx, " --> FILE_IN_SIZE:", sizereal);
  log_line(ctx, " --> DATE_CREATE : " + clock.date());
  log_line(ctx, " --> TIME_CREATE : " + clock.time());
  log_line(ctx, " --> DESCRIPTION : " + description);
  head.clear();
  save_mainhead(head, static_cast<std::uint32_t>(loop.poolsize),
                static_cast<std::uint32_t>(loop.count));
  if (!files.out->write_at(mainheadseek, head)) return output_failed(ctx, *files.out);
  log_line(ctx, "Correct Main_Head: Ok");
  log_line(ctx, " --> SIZE_POOL:", loop.poolsize);
  log_line(ctx, " --> COUNT:    ", loop.count);
  return retf::ok;
}

}  // namespace

Result<Encoded> encode(OpEnv& env, const EncodeRequest& request) {
  OpRun ctx(env, request.stdin_input, request.stdout_output);
  const auto failed = [&](int status) { return ctx.fault(status, request.output); };
  Credentials credentials = request.credentials;
  EncodeFiles files;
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
  int status = write_container(ctx, files, request, loop, sizereal);
  if (status == retf::ok) status = poll_run(ctx);
  if (status == retf::ok && !files.out->commit()) status = output_failed(ctx, *files.out);
  if (status != retf::ok) return failed(status);
  return Encoded{std::move(credentials),
                 ContainerFacts{request.output, request.input, sizereal, loop.fileinsize,
                                env.clock.date(), env.clock.time(), request.description}};
}

}  // namespace orv
