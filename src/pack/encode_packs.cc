#include "pack/encode_packs.h"

#include <memory>
#include <vector>

#include "io/run_signal.h"
#include "pack/pack_lines.h"
#include "pack/pack_pipeline.h"

namespace orv {
namespace {

constexpr auto plain_room = static_cast<std::size_t>(batch_packs * pack_plain_size);

std::size_t pack_size(const EncodeInput& input, std::int64_t i) {
  return static_cast<std::size_t>(
      i < input.count ? pack_plain_size : input.fileinsize - (input.count - 1) * pack_plain_size);
}

// Progress held back while a stream's pack count is not known.
class NoPackEvents : public PackEvents {
 public:
  void packs_begin(std::int64_t) override {}
  void pack(std::int64_t) override {}
};

class EncodeBatch : public PoolTask {
 public:
  struct Pack {
    std::uint32_t sizepack = 0;  // coded length
    std::uint16_t crcpack = 0;
    std::size_t end = 0;  // end of its head and data in out_
  };

  // A batch of up to `per_batch` packs from pack `first` on.
  void prepare(const EncodeInput& input, const PackCodec& codec, bool log, std::int64_t first,
               std::int64_t per_batch) {
    in_ = &input.in;
    filein_ = &input.filein;
    codec_ = &codec;
    log_ = log;
    first_ = first;
    packs_ = std::min(per_batch, input.count - first + 1);
    want_ = 0;
    for (std::int64_t k = 0; k < packs_; ++k) want_ += pack_size(input, first_ + k);
    streamed_ = false;
    room_packs_ = per_batch;
    make_room();
  }

  // Reads the batch's plain bytes from a stream, on the calling thread: a full batch,
  // or what is left of the stream, and one byte more than `left` when it comes to that.
  // True when a batch may follow.
  bool prepare_stream(FileSource& in, const std::string& filein, const PackCodec& codec, bool log,
                      std::int64_t first, std::int64_t left) {
    in_ = &in;
    filein_ = &filein;
    codec_ = &codec;
    log_ = log;
    first_ = first;
    streamed_ = true;
    make_room();
    if (!own_plain_) own_plain_ = std::make_unique_for_overwrite<char[]>(plain_room);
    const auto want = static_cast<std::size_t>(
        std::min<std::int64_t>(plain_room, std::max<std::int64_t>(left, 0) + 1));
    want_ = in.read_some(own_plain_.get(), want, want);
    over_ = static_cast<std::int64_t>(want_) > left;
    read_status_ = in.failed() ? retf::io_error : retf::ok;
    if (over_ || read_status_ != retf::ok) want_ = 0;
    packs_ = static_cast<std::int64_t>((want_ + plain_room / batch_packs - 1) /
                                       (plain_room / batch_packs));
    return want_ == want && !over_ && read_status_ == retf::ok && pending_signal() == 0;
  }
  std::int64_t packs() const { return packs_; }
  std::size_t plain_bytes() const { return want_; }

  // Reads the batch's plain bytes with one call (from a stream they are there already),
  // then codes pack after pack.
  void run() override {
    done_.clear();
    lines_.clear();
    status_ = retf::ok;
    const std::int64_t offset = (first_ - 1) * pack_plain_size;
    error_.clear();
    // A batch's plain bytes are read and coded on one thread: in the scratch of that
    // thread, which stays in its core's cache where a buffer of the batch would move.
    char* plain = streamed_ ? own_plain_.get()
                            : scratch(static_cast<std::size_t>(room_packs_ * pack_plain_size));
    const std::size_t got = streamed_ ? want_ : in_->read_at(offset, plain, want_, error_);
    std::size_t at = 0;
    std::size_t end = 0;
    for (std::int64_t k = 0; k < packs_; ++k) {
      const std::int64_t i = first_ + k;
      const std::size_t n = std::min(static_cast<std::size_t>(pack_plain_size), want_ - at);
      if (at + n > got) {
        if (error_.empty()) {
          error_ = "Read error on `" + *filein_ + "`: the file became shorter while it was read";
        }
        status_ = retf::io_error;
        return;
      }
      Pack p;
      end +=
          codec_->encode(std::string_view(plain + at, n), out_.get() + end, p.sizepack, p.crcpack);
      p.end = end;
      done_.push_back(p);
      if (log_) lines_.add("Save", i, p.sizepack, static_cast<std::int64_t>(n), p.crcpack);
      at += n;
    }
  }

  // Progress, log and polls for the coded packs, then their bytes held for the container.
  int consume(PackRun& ctx, PackEvents& progress, HeldWrites& held, std::int64_t& poolsize) {
    if (streamed_ && (over_ || read_status_ != retf::ok)) {
      if (const int polled = poll_run(ctx); polled != retf::ok) return polled;
      if (over_) return retf::too_large;
      ctx.error = in_->error();
      return read_status_;
    }
    if (packs_ == 0) return poll_run(ctx);
    std::size_t taken = 0;
    int status = retf::ok;
    for (std::int64_t k = 0; k < packs_; ++k) {
      progress.pack(first_ + k);
      if (taken == done_.size()) {
        ctx.error = error_;
        status = status_;
        break;
      }
      poolsize += done_[taken++].sizepack;
      if ((status = poll_run(ctx)) != retf::ok) break;
    }
    if (log_) ctx.log.add_text_lines(lines_.text(taken));
    if (status != retf::ok) return status;
    held.hold(std::string_view(out_.get(), done_.back().end));
    return poll_run(ctx);
  }

 private:
  void make_room() {
    if (!out_) {
      out_ = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(room_packs_) *
                                                    pack_coded_room(pack_plain_size));
    }
  }

  const FileSource* in_ = nullptr;
  const std::string* filein_ = nullptr;
  bool streamed_ = false;
  std::unique_ptr<char[]> own_plain_;  // a stream's bytes, read by the calling thread
  std::size_t want_ = 0;               // plain bytes of the batch
  bool over_ = false;                  // the stream holds more than it may
  int read_status_ = retf::ok;         // of the stream's read
  const PackCodec* codec_ = nullptr;
  bool log_ = false;
  std::int64_t first_ = 0;
  std::int64_t packs_ = 0;
  std::int64_t room_packs_ = batch_packs;  // packs a batch of this run takes at most
  std::unique_ptr<char[]> out_;
  std::vector<Pack> done_;
  PackLines lines_;
  int status_ = retf::ok;  // of the pack after the last one done
  std::string error_;
};

}  // namespace

int encode_packs(PackRun& ctx, const EncodeInput& input, const PackCodec& codec, OutputSink& out,
                 std::int64_t& poolsize) {
  PackEvents& progress = ctx.events;
  progress.packs_begin(input.count);
  const bool log = ctx.log.enabled();
  HeldWrites held(&out);
  const std::int64_t batches = batch_count(input.count);
  const std::int64_t per_batch = small_run(ctx.threads, batches) ? small_batch_packs : batch_packs;
  PackPipeline<EncodeBatch> pipeline(ctx.threads, batches, held,
                                     (input.count + per_batch - 1) / per_batch);
  return pipeline.run(
      [&](EncodeBatch& b, std::int64_t k) {
        b.prepare(input, codec, log, k * per_batch + 1, per_batch);
        return true;
      },
      [&](EncodeBatch& b) { return b.consume(ctx, progress, held, poolsize); },
      [&] { return held.flush() ? retf::ok : output_failed(ctx, out); });
}

int encode_stream_packs(PackRun& ctx, FileSource& in, const PackCodec& codec, OutputSink& out,
                        std::int64_t limit, StreamTotals& totals) {
  NoPackEvents quiet;
  PackRun run(ctx.log, quiet, ctx.threads);
  const bool log = ctx.log.enabled();
  const std::string filein = "-";
  HeldWrites held(&out);
  const std::int64_t most = batch_count(limit / pack_plain_size + 1) + 1;
  PackPipeline<EncodeBatch> pipeline(ctx.threads, most, held);
  std::int64_t next = 1;
  const int status = pipeline.run(
      [&](EncodeBatch& b, std::int64_t) {
        const bool more = b.prepare_stream(in, filein, codec, log, next, limit - totals.plain);
        totals.plain += static_cast<std::int64_t>(b.plain_bytes());
        next += b.packs();
        return more;
      },
      [&](EncodeBatch& b) { return b.consume(run, quiet, held, totals.poolsize); },
      [&] { return held.flush() ? retf::ok : output_failed(run, out); });
  ctx.error = run.error;
  ctx.signal = run.signal;
  if (status != retf::ok) return status;
  totals.count = next - 1;
  ctx.events.packs_begin(totals.count);
  for (std::int64_t i = 1; i <= totals.count; ++i) ctx.events.pack(i);
  return poll_run(ctx);
}

}  // namespace orv
