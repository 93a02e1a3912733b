#include "pack/decode_packs.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "io/run_signal.h"
#include "pack/pack_lines.h"
#include "pack/pack_pipeline.h"

namespace orv {
namespace {

// A batch takes packs until its region holds about this many bytes of the container,
// so that one read serves it whatever the packs' sizes; the room after that takes one
// more pack of any size.
constexpr std::size_t region_fill = std::size_t{512} << 10;
constexpr std::size_t region_room = region_fill + packhead_size + max_coded_pack;
constexpr auto plain_cap = static_cast<std::size_t>(pack_plain_size);
// A read asks for at least this much, so that small packs need few reads.
constexpr std::size_t least_read = std::size_t{64} << 10;

struct Job {
  const PackCodec* codec = nullptr;
  std::int64_t count = 0;  // packs; every one before the last holds a full pack of plain bytes
  std::int64_t batch_packs = orv::batch_packs;  // packs a batch takes at most
  bool keep = false;  // decode keeps the plain bytes; test drops them after the check
  bool log = false;
};

// A container read in order on the calling thread (a pipe, or a small file), a batch's
// region at a time, each read about as long as the region needs: the pack heads come out
// of the blocks read for the data, and a pipe is read as it comes. Bytes read past a
// batch's last pack stay in its region until the next batch's region starts with them
// (moved within the one region when a single batch serves the run), and go back to the
// source when the packs end. The worker that decodes a batch touches only its packs'
// bytes, so those that follow can be taken while it runs.
class RegionReader {
 public:
  explicit RegionReader(FileSource& in) : in_(in) {}

  // Starts a region with the bytes kept from the last one; returns their number.
  std::size_t begin(char* region) {
    const std::size_t have = kept_size_;
    if (have > 0) std::memmove(region, kept_, have);
    kept_ = nullptr;
    kept_size_ = 0;
    return have;
  }
  // Makes region[0..need) present, reading on from `have` (updated), with `packs_left`
  // packs that may still follow in this region: it asks for one pack more than they
  // take at the last batch's average, so that one read mostly serves a region. False
  // when the container ended or failed first.
  bool ensure(char* region, std::size_t& have, std::size_t need, std::int64_t packs_left) {
    if (have >= need) return true;
    const std::size_t room = region_room - have;
    const std::size_t guess =
        static_cast<std::size_t>(packs_left + 1) * (packhead_size + last_pack_bytes_);
    const std::size_t most =
        std::clamp(std::max(guess, need - have), std::min(least_read, room), room);
    have += in_.read_some(region + have, need - have, most);
    return have >= need;
  }
  // The region's packs are known: region[0..from) holds `packs` packs, and
  // region[from..have) belongs to what follows.
  void end(const char* region, std::size_t from, std::size_t have, std::int64_t packs) {
    kept_ = region + from;
    kept_size_ = have - from;
    if (packs > 0) last_pack_bytes_ = from / static_cast<std::size_t>(packs) - packhead_size;
  }
  // What was read past the last pack goes back to the source.
  void finish() {
    in_.put_back(kept_, kept_size_);
    kept_ = nullptr;
    kept_size_ = 0;
  }
  const FileSource& source() const { return in_; }

 private:
  FileSource& in_;
  const char* kept_ = nullptr;  // in the last region begun
  std::size_t kept_size_ = 0;
  std::size_t last_pack_bytes_ = max_coded_pack / 2;
};

// A container file read in fixed blocks on the workers, ahead of the batches, so that
// the copying out of the page cache runs on several cores and the calling thread only
// walks the pack heads in memory. Block k holds the bytes from start + k * span on, and
// block_reach more, so that a pack whose head lies in its span is whole in it; a batch
// takes packs of one block only. One read a block: about 2,000 a GiB. A block whose
// batches have all been decoded is free for the next read even while those batches wait
// to be taken back, so that the reads keep well ahead of the head walk when the calling
// thread is the slow part (each batch a block of its own, as random data gives).
class BlockReader {
 public:
  static constexpr std::size_t block_span = std::size_t{512} << 10;
  static constexpr std::size_t block_reach = packhead_size + max_coded_pack;

  struct Block : PoolTask {
    void run() override {
      if (!bytes) bytes = std::make_unique_for_overwrite<char[]>(room);
      error.clear();
      got = in->read_at(offset, bytes.get(), want, error);
    }
    const FileSource* in = nullptr;
    std::size_t room = 0;
    std::int64_t index = -1;
    std::int64_t offset = 0;
    std::size_t want = 0;
    std::unique_ptr<char[]> bytes;
    std::size_t got = 0;
    std::string error;  // set when the read failed, not at the end of the file
    // Batches taken from the block that may still read it on a worker.
    std::atomic<int> users = 0;
  };

  // `slots` blocks at most are read or in use at once: more than the batches in flight
  // can span, so that blocks are read ahead of the one the heads are walked in.
  BlockReader(const FileSource& in, std::int64_t start, std::size_t slots,
              std::size_t span = block_span)
      : in_(in), start_(start), next_(start), span_(span), slots_(slots) {}

  std::size_t span() const { return span_; }

  // The block holding the next pack head, read; reads ahead into the free slots first.
  Block& next_block(WorkerPool& pool) {
    const std::int64_t index = (next_ - start_) / static_cast<std::int64_t>(span_);
    const auto n = static_cast<std::int64_t>(slots_.size());
    while ((read_ <= index || offset_of(read_) < in_.size()) && slot_free(index)) {
      Block& b = slots_[static_cast<std::size_t>(read_ % n)];
      b.users.store(0, std::memory_order_relaxed);
      b.in = &in_;
      b.room = span_ + block_reach;
      b.index = read_;
      b.offset = offset_of(read_);
      b.want = static_cast<std::size_t>(
          std::clamp<std::int64_t>(in_.size() - b.offset, 0, static_cast<std::int64_t>(b.room)));
      pool.submit(b, true);
      ++read_;
    }
    Block& b = slots_[static_cast<std::size_t>(index % n)];
    pool.wait(b);
    return b;
  }
  // The next pack head is at `at` in block `index`.
  void passed(std::int64_t index, std::size_t at) {
    next_ = offset_of(index) + static_cast<std::int64_t>(at);
  }
  // A batch from block `index` was taken back: the blocks before it are free again.
  void taken_back(std::int64_t index) { oldest_ = std::max(oldest_, index); }
  // Offset of the byte after the last pack walked.
  std::int64_t next() const { return next_; }

 private:
  std::int64_t offset_of(std::int64_t index) const {
    return start_ + index * static_cast<std::int64_t>(span_);
  }
  // The slot block read_ goes into may be read into: the block it holds was taken back,
  // or the head walk has left it and every batch from it is decoded. (Block `index` and
  // those before it always have a slot: batches in flight span at most the window.)
  bool slot_free(std::int64_t index) const {
    const auto n = static_cast<std::int64_t>(slots_.size());
    if (read_ < oldest_ + n) return true;
    return read_ - n < index &&
           slots_[static_cast<std::size_t>(read_ % n)].users.load(std::memory_order_acquire) == 0;
  }

  const FileSource& in_;
  std::int64_t start_;
  std::int64_t next_;
  std::size_t span_;
  std::vector<Block> slots_;
  std::int64_t read_ = 0;    // blocks submitted for reading: 0..read_-1
  std::int64_t oldest_ = 0;  // the first block a batch not yet taken back may use
};

// The calling thread reads each batch's heads and data into the batch's region, or, from
// a file, walks the heads in a block read on the workers; the worker deciphers, expands
// and checks the packs there.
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

  // Reads the heads and data of up to `packs` packs, numbered from `first`, into the
  // region, until it holds region_fill bytes. Returns the packs taken, or -1 when a head
  // or data could not be read: no batch may follow.
  std::int64_t prepare(const Job& job, RegionReader& reader, std::int64_t first,
                       std::int64_t packs) {
    start(job, first);
    if (!own_region_) own_region_ = std::make_unique_for_overwrite<char[]>(region_room);
    region_ = own_region_.get();
    char* region = own_region_.get();
    std::size_t have = reader.begin(region);
    std::size_t at = 0;
    for (std::int64_t k = 0; k < packs && at < region_fill; ++k) {
      Pack p;
      if (!reader.ensure(region, have, at + packhead_size, packs - k)) {
        head_status_ = read_failure(reader.source(), head_error_);
        got_ = have;
        return -1;
      }
      StringSource source(std::string_view(region + at, packhead_size));
      if (!load_packhead(source, p.sizepack, p.filecrcpack)) {
        head_status_ = retf::damaged;
        got_ = have;
        return -1;
      }
      p.data_at = at + packhead_size;
      at = p.data_at + p.sizepack;
      packs_.push_back(p);
      if (!reader.ensure(region, have, at, packs - k - 1)) {
        // The pack's data is cut short: its check fails on the worker.
        read_status_ = read_failure(reader.source(), error_);
        got_ = have;
        return -1;
      }
    }
    got_ = at;
    reader.end(region, at, have, static_cast<std::int64_t>(packs_.size()));
    return static_cast<std::int64_t>(packs_.size());
  }

  // The same from the block holding the next head: up to `packs` packs whose heads lie
  // in the block's span. Returns the packs taken, or -1 as above.
  std::int64_t prepare(const Job& job, BlockReader& blocks, WorkerPool& pool, std::int64_t first,
                       std::int64_t packs) {
    start(job, first);
    BlockReader::Block& block = blocks.next_block(pool);
    block_ = block.index;
    block_users_ = &block.users;
    block_users_->fetch_add(1, std::memory_order_relaxed);
    region_ = block.bytes.get();
    got_ = block.got;
    // A read cut short: an I/O error, or the container ends early (damage).
    const auto short_read = [&block](std::string& error) {
      error = block.error;
      return error.empty() ? retf::damaged : retf::io_error;
    };
    std::size_t at = static_cast<std::size_t>(blocks.next() - block.offset);
    for (std::int64_t k = 0; k < packs && at < blocks.span(); ++k) {
      Pack p;
      if (at + packhead_size > got_) {
        head_status_ = short_read(head_error_);
        return -1;
      }
      StringSource source(std::string_view(region_ + at, packhead_size));
      if (!load_packhead(source, p.sizepack, p.filecrcpack)) {
        head_status_ = retf::damaged;
        return -1;
      }
      p.data_at = at + packhead_size;
      at = p.data_at + p.sizepack;
      packs_.push_back(p);
      if (at > got_) {
        read_status_ = short_read(error_);  // the pack's check fails on the worker
        return -1;
      }
    }
    blocks.passed(block_, at);
    return static_cast<std::int64_t>(packs_.size());
  }
  // The block the batch's packs lie in (-1 when read into its own region).
  std::int64_t block() const { return block_; }

  // Deciphers, expands and checks pack after pack until one fails or needs more room
  // than a pack written by the encoder takes.
  void run() override {
    decode_all();
    // A pack left to the calling thread is decoded from the block: it stays in use until
    // the batch is taken back.
    if (block_users_ != nullptr && status_ != oversized) {
      block_users_->fetch_sub(1, std::memory_order_release);
    }
  }

  // Takes the batch's packs back in order; `plain_bytes` grows by what each one passed gave.
  int consume(PackRun& ctx, PackEvents& progress, HeldWrites& held, const OutputSink* out,
              std::int64_t& plain_bytes) {
    int status = take_done(ctx, progress, held, plain_bytes);
    for (std::size_t k = done_; status == retf::ok && k < packs_.size(); ++k) {
      status = status_ == oversized ? decode_large(ctx, progress, held, out, k, plain_bytes)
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

  void decode_all() {
    done_ = 0;
    status_ = retf::ok;
    char* region = region_;
    std::size_t end = 0;
    for (Pack& p : packs_) {
      if (p.data_at + p.sizepack > got_) {
        status_ = read_status_;
        return;
      }
      char* plain = plain_.get() + (job_->keep ? end : 0);
      if (!job_->codec->decode(region + p.data_at, p.sizepack, plain, plain_cap, p.plain_size,
                               p.crcpack)) {
        status_ = oversized;  // left to the calling thread, with the region as it was
        return;
      }
      if (p.crcpack != p.filecrcpack) {
        status_ = retf::auth_failed;
        return;
      }
      if (!length_fits(first_ + static_cast<std::int64_t>(done_), p.plain_size)) {
        status_ = retf::damaged;
        return;
      }
      end += job_->keep ? p.plain_size : 0;
      p.plain_end = end;
      if (job_->log) log_lines(p, first_ + static_cast<std::int64_t>(done_));
      ++done_;
    }
  }

  void start(const Job& job, std::int64_t first) {
    job_ = &job;
    first_ = first;
    block_ = -1;
    block_users_ = nullptr;
    packs_.clear();
    lines_.clear();
    head_status_ = retf::ok;
    head_error_.clear();
    error_.clear();
    read_status_ = retf::damaged;
    if (!plain_) {
      plain_ = std::make_unique_for_overwrite<char[]>(
          job.keep ? static_cast<std::size_t>(job.batch_packs) * plain_cap : plain_cap);
    }
  }

  // Only the last pack may be shorter than a full pack: a shorter one before it is a pack
  // in the wrong place, whatever the total comes to.
  bool length_fits(std::int64_t i, std::size_t plain_size) const {
    return i >= job_->count || plain_size == plain_cap;
  }

  void log_lines(const Pack& p, std::int64_t i) {
    lines_.add("Load", i, p.sizepack, static_cast<std::int64_t>(p.plain_size), p.crcpack);
  }

  // The packs the worker finished: progress, polls, their log lines, their bytes held.
  int take_done(PackRun& ctx, PackEvents& progress, HeldWrites& held, std::int64_t& plain_bytes) {
    std::size_t taken = 0;
    int status = retf::ok;
    while (taken < done_) {
      plain_bytes += static_cast<std::int64_t>(packs_[taken].plain_size);
      progress.pack(first_ + static_cast<std::int64_t>(taken++));
      if ((status = poll_run(ctx)) != retf::ok) break;
    }
    if (job_->log) {
      ctx.log.add_text_lines(lines_.text(taken));
    }
    if (status != retf::ok || taken == 0 || !job_->keep) return status;
    held.hold(std::string_view(plain_.get(), packs_[taken - 1].plain_end));
    return poll_run(ctx);
  }

  // A pack that expands past one pack of plain bytes, decoded here without a limit.
  int decode_large(PackRun& ctx, PackEvents& progress, HeldWrites& held, const OutputSink* out,
                   std::size_t k, std::int64_t& plain_bytes) {
    Pack& p = packs_[k];
    progress.pack(first_ + static_cast<std::int64_t>(k));
    std::string coded(region_ + p.data_at, p.sizepack);
    std::string plain;
    p.crcpack = job_->codec->decode(coded, plain);
    if (p.crcpack != p.filecrcpack) return retf::auth_failed;
    if (!length_fits(first_ + static_cast<std::int64_t>(k), plain.size())) return retf::damaged;
    if (out != nullptr && !held.write_now(plain)) return output_failed(ctx, *out);
    p.plain_size = plain.size();
    plain_bytes += static_cast<std::int64_t>(p.plain_size);
    if (job_->log) {
      lines_.clear();
      log_lines(p, first_ + static_cast<std::int64_t>(k));
      ctx.log.add_text_lines(lines_.text(1));
    }
    return poll_run(ctx);
  }

  // Pack k failed: its CRC, or its head or data could not be read.
  int fail(PackRun& ctx, PackEvents& progress, std::size_t k, int status,
           const std::string& error) {
    progress.pack(first_ + static_cast<std::int64_t>(k));
    // A stream's read stops at a run-ending signal: that ends the run, not damage.
    if (status != retf::auth_failed && pending_signal() != 0) return poll_run(ctx);
    if (status == retf::io_error) ctx.error = error;
    return status;
  }

  const Job* job_ = nullptr;
  std::int64_t first_ = 0;
  std::vector<Pack> packs_;
  std::unique_ptr<char[]> own_region_;  // for a stream: the packs' heads and data, as read
  char* region_ = nullptr;              // own_region_, or the block the packs lie in
  std::int64_t block_ = -1;
  std::atomic<int>* block_users_ = nullptr;  // the block's count of batches decoding from it
  std::size_t got_ = 0;                      // bytes of region_ that belong to the packs
  int read_status_ = retf::damaged;          // of a pack whose data is cut short
  std::unique_ptr<char[]> plain_;
  PackLines lines_;
  std::size_t done_ = 0;
  int status_ = retf::ok;  // of pack done_, when it is one of packs_
  std::string error_;
  int head_status_ = retf::ok;  // of the pack after packs_, whose head failed
  std::string head_error_;
};

}  // namespace

PacksDecoded decode_packs(PackRun& ctx, FileSource& in, OutputSink* out, const PackCodec& codec,
                          std::uint32_t count) {
  PackEvents& progress = ctx.events;
  progress.packs_begin(count);
  const std::int64_t batches = batch_count(count);
  // A small file coded on the calling thread is read in order, as a stream is, into the
  // one region of one small batch: it touches about 150 KiB of memory where a large batch
  // would fault in a megabyte and more, and reads each byte once (blocks read a pack's
  // reach twice).
  const bool small = !in.streamed() && small_run(ctx.threads, batches);
  const bool in_order = in.streamed() || small;
  const Job job{&codec, count, small ? small_batch_packs : batch_packs, out != nullptr,
                ctx.log.enabled()};
  HeldWrites held(out);
  std::int64_t next = 1;  // the first pack of the next batch
  std::int64_t plain_bytes = 0;
  const std::int64_t start = in_order ? -1 : in.position();
  if (!in_order && start < 0) return {read_failure(ctx, in), 0};
  // Declared before the pipeline, whose workers may still be reading into them.
  RegionReader reader(in);
  // Test keeps no plain bytes, so a batch in flight costs only its block: twice as many
  // keep the workers fed where the calling thread is slow to come back to them.
  const unsigned workers = pipeline_workers(ctx.threads, batches);
  const std::size_t window = !job.keep && !in.streamed() && workers > 0
                                 ? 2 * std::size_t{workers} + 4
                                 : PackPipeline<DecodeBatch>::window(ctx.threads, batches);
  BlockReader blocks(in, start, window + 2);
  PackPipeline<DecodeBatch> pipeline(ctx.threads, batches, held, count, window);
  const int status = pipeline.run(
      [&](DecodeBatch& b, std::int64_t) {
        // Test keeps no plain bytes: its batch takes every pack of a block.
        const std::int64_t left = std::int64_t{count} - next + 1;
        const std::int64_t packs = std::min(job.batch_packs, left);
        const std::int64_t taken =
            in_order ? b.prepare(job, reader, next, packs)
                     : b.prepare(job, blocks, pipeline.pool(), next, job.keep ? packs : left);
        next += taken;
        return taken >= 0 && next <= count;
      },
      [&](DecodeBatch& b) {
        blocks.taken_back(b.block());
        return b.consume(ctx, progress, held, out, plain_bytes);
      },
      [&] { return held.flush() ? retf::ok : output_failed(ctx, *out); });
  if (status != retf::ok) return {status, plain_bytes};
  if (in_order) {
    reader.finish();
  } else if (!in.seek(blocks.next())) {
    return {read_failure(ctx, in), plain_bytes};
  }
  return {retf::ok, plain_bytes};
}

}  // namespace orv
