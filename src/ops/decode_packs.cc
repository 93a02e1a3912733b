#include "ops/decode_packs.h"

#include <memory>
#include <vector>

#include "ops/op_common.h"
#include "ops/pack_pipeline.h"
#include "ops/pack_progress.h"

namespace orv {
namespace {

constexpr auto coded_room = static_cast<std::size_t>(batch_packs) * max_coded_pack;
constexpr auto plain_cap = static_cast<std::size_t>(pack_plain_size);

struct Job {
  PackCodec const* codec = nullptr;
  bool keep = false;  // decode keeps the plain bytes; test drops them after the check
  bool log = false;
};

class DecodeBatch : public PoolTask {
 public:
  struct Pack {
    std::uint32_t sizepack = 0;
    std::uint32_t filecrcpack = 0;
    std::size_t coded_at = 0;   // its data in coded_
    std::size_t plain_end = 0;  // end of its plain bytes in plain_ (decode)
    std::size_t plain_size = 0;
    std::uint16_t crcpack = 0;
  };

  // Reads the heads and data of the batch's packs; false after a read that failed.
  bool prepare(const Job& job, FileSource& in, std::int64_t first, std::int64_t packs) {
    job_ = &job;
    first_ = first;
    packs_.clear();
    lines_.clear();
    read_status_ = retf::ok;
    read_error_.clear();
    if (!coded_) {
      coded_ = std::make_unique<char[]>(coded_room);
      plain_ = std::make_unique<char[]>(job.keep ? static_cast<std::size_t>(batch_packs) * plain_cap : plain_cap);
    }
    std::size_t at = 0;
    for (std::int64_t k = 0; k < packs; ++k) {
      Pack p;
      if (!load_packhead(in, p.sizepack, p.filecrcpack) || !in.read_into(coded_.get() + at, p.sizepack)) {
        read_status_ = read_failure(in, read_error_);
        return false;
      }
      p.coded_at = at;
      at += p.sizepack;
      packs_.push_back(p);
    }
    return true;
  }

  // Deciphers, expands and checks pack after pack until one fails or needs more room
  // than a pack written by the encoder can take.
  void run() override {
    done_ = 0;
    status_ = retf::ok;
    std::size_t end = 0;
    for (Pack& p : packs_) {
      char* plain = plain_.get() + (job_->keep ? end : 0);
      if (!job_->codec->decode(coded_.get() + p.coded_at, p.sizepack, plain, plain_cap, p.plain_size, p.crcpack)) {
        status_ = oversized;
        return;
      }
      if (p.crcpack != p.filecrcpack) {
        status_ = retf::auth_failed;
        return;
      }
      end += job_->keep ? p.plain_size : 0;
      p.plain_end = end;
      if (job_->log) log_lines(p, first_ + static_cast<std::int64_t>(done_));
      ++done_;
    }
    status_ = read_status_;
  }

  int consume(OpContext& ctx, PackProgress& progress, SafeOutput* out) {
    int status = take_done(ctx, progress, out);
    for (std::size_t k = done_; status == retf::ok && k < packs_.size(); ++k) {
      status = status_ == oversized ? decode_large(ctx, progress, out, k) : fail(ctx, progress, k);
    }
    if (status == retf::ok && read_status_ != retf::ok) status = fail(ctx, progress, packs_.size());
    return status;
  }

 private:
  // A status of the worker's own: the pack is left to the calling thread.
  static constexpr int oversized = -1;

  void log_lines(const Pack& p, std::int64_t i) {
    pack_log_lines("Load", i, p.sizepack, static_cast<std::int64_t>(p.plain_size), p.crcpack, lines_);
  }

  // The packs the worker finished: progress, polls, their log lines, their bytes.
  int take_done(OpContext& ctx, PackProgress& progress, SafeOutput* out) {
    std::size_t taken = 0;
    int status = retf::ok;
    while (taken < done_) {
      progress.show(first_ + static_cast<std::int64_t>(taken++));
      if ((status = poll_run(ctx)) != retf::ok) break;
    }
    if (job_->log) {
      lines_.resize(taken * 4);
      ctx.log.logdebug_lines(lines_);
    }
    if (status != retf::ok || taken == 0 || out == nullptr) return status;
    if (!out->write(std::string_view(plain_.get(), packs_[taken - 1].plain_end))) {
      ctx.error = out->error();
      return retf::io_error;
    }
    return poll_run(ctx);
  }

  // A pack that expands past one pack of plain bytes, decoded here without a limit.
  int decode_large(OpContext& ctx, PackProgress& progress, SafeOutput* out, std::size_t k) {
    Pack& p = packs_[k];
    progress.show(first_ + static_cast<std::int64_t>(k));
    std::string coded(coded_.get() + p.coded_at, p.sizepack);
    std::string plain;
    p.crcpack = job_->codec->decode(coded, plain);
    if (p.crcpack != p.filecrcpack) return retf::auth_failed;
    if (out != nullptr && !out->write(plain)) {
      ctx.error = out->error();
      return retf::io_error;
    }
    p.plain_size = plain.size();
    if (job_->log) {
      lines_.clear();
      log_lines(p, first_ + static_cast<std::int64_t>(k));
      ctx.log.logdebug_lines(lines_);
    }
    return poll_run(ctx);
  }

  // Pack k failed (its CRC, or its head or data could not be read).
  int fail(OpContext& ctx, PackProgress& progress, std::size_t k) {
    progress.show(first_ + static_cast<std::int64_t>(k));
    if (k < packs_.size()) return retf::auth_failed;
    if (read_status_ == retf::io_error) ctx.error = read_error_;
    return read_status_;
  }

  const Job* job_ = nullptr;
  std::int64_t first_ = 0;
  std::vector<Pack> packs_;
  std::unique_ptr<char[]> coded_;
  std::unique_ptr<char[]> plain_;
  std::vector<std::string> lines_;
  std::size_t done_ = 0;
  int status_ = retf::ok;
  int read_status_ = retf::ok;  // of the pack after packs_
  std::string read_error_;
};

}  // namespace

int decode_packs(OpContext& ctx, FileSource& in, SafeOutput* out, const PackCodec& codec,
                 std::uint32_t count) {
  PackProgress progress(ctx, count);
  const Job job{&codec, out != nullptr, ctx.log.enabled()};
  PackPipeline<DecodeBatch> pipeline(ctx.threads, batch_count(count));
  return pipeline.run(
      [&](DecodeBatch& b, std::int64_t k) {
        const std::int64_t first = k * batch_packs + 1;
        return b.prepare(job, in, first, std::min(batch_packs, std::int64_t{count} - first + 1));
      },
      [&](DecodeBatch& b) { return b.consume(ctx, progress, out); });
}

}  // namespace orv
