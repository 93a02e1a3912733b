#include "pack/decode_packs.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "pack/pack_lines.h"
#include "pack/pack_pipeline.h"

namespace orv {
namespace {

constexpr auto region_room =
    static_cast<std::size_t>(batch_packs) * (packhead_size + max_coded_pack);
constexpr auto plain_cap = static_cast<std::size_t>(pack_plain_size);

struct Job {
  const FileSource* in = nullptr;
  const PackCodec* codec = nullptr;
  bool keep = false;  // decode keeps the plain bytes; test drops them after the check
  bool log = false;
};

// The pack heads, read a block at a time after a small pack, where one read then serves
// many heads; after a large one only the head itself is read, as the block would hold
// nothing but data the worker reads anyway.
class HeadReader {
 public:
  explicit HeadReader(const FileSource& in) : in_(in) {}

  // The head at `offset` into head[0..packhead_size); returns the bytes there were.
  std::size_t read(std::int64_t offset, char* head, std::string& error) {
    if (offset < at_ || offset + static_cast<std::int64_t>(packhead_size) >
                            at_ + static_cast<std::int64_t>(have_)) {
      at_ = offset;
      have_ = in_.read_at(offset, block_, last_size_ < small_pack ? sizeof block_ : packhead_size,
                          error);
    }
    const auto from = static_cast<std::size_t>(offset - at_);
    const std::size_t got = std::min(packhead_size, have_ - from);
    std::memcpy(head, block_ + from, got);
    return got;
  }
  // The data length of the pack whose head was read last.
  void passed(std::uint32_t sizepack) { last_size_ = sizepack; }

 private:
  static constexpr std::size_t block_size = 4096;
  static constexpr std::uint32_t small_pack = block_size / 4;

  const FileSource& in_;
  std::int64_t at_ = 0;   // file offset of block_
  std::size_t have_ = 0;  // bytes in block_
  std::uint32_t last_size_ = 0;
  char block_[block_size];
};

// A batch's packs are read and deciphered on one thread: a buffer of each thread's own
// stays in its core's cache, where one kept with the batch would move between cores.
char* region_scratch() {
  thread_local const std::unique_ptr<char[]> buffer =
      std::make_unique_for_overwrite<char[]>(region_room);
  return buffer.get();
}

// The calling thread reads only the pack heads, which chain the packs; each batch then
// reads its packs' data itself, so the reads run on the workers too.
class DecodeBatch : public PoolTask {
 public:
  struct Pack {
    std::uint32_t sizepack = 0;
    std::uint32_t filecrcpack = 0;
    std::size_t data_at = 0;    // its data in the batch's region
    std::size_t plain_end = 0;  // end of its plain bytes in plain_ (decode)
    std::size_t plain_size = 0;
    std::uint16_t crcpack = 0;
  };

  // Reads the heads of the batch's packs from `offset` on and moves `offset` past their
  // data. False when a head could not be read: no batch may follow.
  bool prepare(const Job& job, HeadReader& heads, std::int64_t first, std::int64_t packs,
               std::int64_t& offset) {
    job_ = &job;
    first_ = first;
    region_at_ = offset;
    packs_.clear();
    lines_.clear();
    head_status_ = retf::ok;
    head_error_.clear();
    if (!plain_) {
      plain_ = std::make_unique_for_overwrite<char[]>(
          job.keep ? static_cast<std::size_t>(batch_packs) * plain_cap : plain_cap);
    }
    for (std::int64_t k = 0; k < packs; ++k) {
      char head[packhead_size];
      const std::size_t got = heads.read(offset, head, head_error_);
      StringSource source(std::string_view(head, got));
      Pack p;
      if (!load_packhead(source, p.sizepack, p.filecrcpack)) {
        head_status_ = head_error_.empty() ? retf::damaged : retf::io_error;
        return false;
      }
      heads.passed(p.sizepack);
      p.data_at = static_cast<std::size_t>(offset - region_at_) + packhead_size;
      offset += static_cast<std::int64_t>(packhead_size + p.sizepack);
      packs_.push_back(p);
    }
    return true;
  }

  // Reads the packs, then deciphers, expands and checks pack after pack until one fails
  // or needs more room than a pack written by the encoder takes.
  void run() override {
    done_ = 0;
    status_ = retf::ok;
    error_.clear();
    const std::size_t want = packs_.empty() ? 0 : packs_.back().data_at + packs_.back().sizepack;
    char* region = region_scratch();
    const std::size_t got = job_->in->read_at(region_at_, region, want, error_);
    std::size_t end = 0;
    for (Pack& p : packs_) {
      if (p.data_at + p.sizepack > got) {
        status_ = error_.empty() ? retf::damaged : retf::io_error;
        return;
      }
      char* plain = plain_.get() + (job_->keep ? end : 0);
      if (!job_->codec->decode(region + p.data_at, p.sizepack, plain, plain_cap, p.plain_size,
                               p.crcpack)) {
        // The rest of the batch is left to the calling thread, which needs its bytes.
        rest_at_ = p.data_at;
        rest_.assign(region + p.data_at, want - p.data_at);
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
  }

  int consume(PackRun& ctx, PackEvents& progress, HeldWrites& held, const OutputSink* out) {
    int status = take_done(ctx, progress, held);
    for (std::size_t k = done_; status == retf::ok && k < packs_.size(); ++k) {
      status = status_ == oversized ? decode_large(ctx, progress, held, out, k)
                                    : fail(ctx, progress, k, status_, error_);
    }
    if (status == retf::ok && head_status_ != retf::ok) {
      status = fail(ctx, progress, packs_.size(), head_status_, head_error_);
    }
    return status;
  }

 private:
  // A status of the worker's own: the pack is left to the calling thread.
  static constexpr int oversized = -1;

  void log_lines(const Pack& p, std::int64_t i) {
    lines_.add("Load", i, p.sizepack, static_cast<std::int64_t>(p.plain_size), p.crcpack);
  }

  // The packs the worker finished: progress, polls, their log lines, their bytes held.
  int take_done(PackRun& ctx, PackEvents& progress, HeldWrites& held) {
    std::size_t taken = 0;
    int status = retf::ok;
    while (taken < done_) {
      progress.pack(first_ + static_cast<std::int64_t>(taken++));
      if ((status = poll_run(ctx)) != retf::ok) break;
    }
    if (job_->log) {
      ctx.log.logdebug_lines(lines_.first(taken));
    }
    if (status != retf::ok || taken == 0 || !job_->keep) return status;
    held.hold(std::string_view(plain_.get(), packs_[taken - 1].plain_end));
    return poll_run(ctx);
  }

  // A pack that expands past one pack of plain bytes, decoded here without a limit.
  int decode_large(PackRun& ctx, PackEvents& progress, HeldWrites& held, const OutputSink* out,
                   std::size_t k) {
    Pack& p = packs_[k];
    progress.pack(first_ + static_cast<std::int64_t>(k));
    std::string coded = rest_.substr(p.data_at - rest_at_, p.sizepack);
    std::string plain;
    p.crcpack = job_->codec->decode(coded, plain);
    if (p.crcpack != p.filecrcpack) return retf::auth_failed;
    if (out != nullptr && !held.write_now(plain)) return output_failed(ctx, *out);
    p.plain_size = plain.size();
    if (job_->log) {
      lines_.clear();
      log_lines(p, first_ + static_cast<std::int64_t>(k));
      ctx.log.logdebug_lines(lines_.first(1));
    }
    return poll_run(ctx);
  }

  // Pack k failed: its CRC, or its head or data could not be read.
  int fail(PackRun& ctx, PackEvents& progress, std::size_t k, int status,
           const std::string& error) {
    progress.pack(first_ + static_cast<std::int64_t>(k));
    if (status == retf::io_error) ctx.error = error;
    return status;
  }

  const Job* job_ = nullptr;
  std::int64_t first_ = 0;
  std::int64_t region_at_ = 0;  // container offset of the first pack head
  std::vector<Pack> packs_;
  std::unique_ptr<char[]> plain_;
  std::string rest_;         // the packs from an oversized one on, heads and data
  std::size_t rest_at_ = 0;  // where rest_ begins in the batch's region
  PackLines lines_;
  std::size_t done_ = 0;
  int status_ = retf::ok;  // of pack done_, when it is one of packs_
  std::string error_;
  int head_status_ = retf::ok;  // of the pack after packs_, whose head failed
  std::string head_error_;
};

}  // namespace

int decode_packs(PackRun& ctx, FileSource& in, OutputSink* out, const PackCodec& codec,
                 std::uint32_t count) {
  PackEvents& progress = ctx.events;
  progress.packs_begin(count);
  std::int64_t offset = in.position();
  if (offset < 0) return read_failure(ctx, in);
  const Job job{&in, &codec, out != nullptr, ctx.log.enabled()};
  HeadReader heads(in);
  HeldWrites held(out);
  PackPipeline<DecodeBatch> pipeline(ctx.threads, batch_count(count), held);
  const int status = pipeline.run(
      [&](DecodeBatch& b, std::int64_t k) {
        const std::int64_t first = k * batch_packs + 1;
        return b.prepare(job, heads, first, std::min(batch_packs, std::int64_t{count} - first + 1),
                         offset);
      },
      [&](DecodeBatch& b) { return b.consume(ctx, progress, held, out); },
      [&] { return held.flush() ? retf::ok : output_failed(ctx, *out); });
  if (status != retf::ok) return status;
  return in.seek(offset) ? retf::ok : read_failure(ctx, in);
}

}  // namespace orv
