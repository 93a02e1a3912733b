#include "pack/encode_packs.h"

#include <memory>
#include <vector>

#include "pack/pack_lines.h"
#include "pack/pack_pipeline.h"

namespace orv {
namespace {

constexpr auto plain_room = static_cast<std::size_t>(batch_packs * pack_plain_size);

std::size_t pack_size(const EncodeInput& input, std::int64_t i) {
  return static_cast<std::size_t>(
      i < input.count ? pack_plain_size : input.fileinsize - (input.count - 1) * pack_plain_size);
}

// A batch's plain bytes are read and coded on one thread: a buffer of each thread's own
// stays in its core's cache, where one kept with the batch would move between cores.
char* plain_scratch() {
  thread_local const std::unique_ptr<char[]> buffer =
      std::make_unique_for_overwrite<char[]>(plain_room);
  return buffer.get();
}

class EncodeBatch : public PoolTask {
 public:
  struct Pack {
    std::uint32_t sizepack = 0;  // coded length
    std::uint16_t crcpack = 0;
    std::size_t end = 0;  // end of its head and data in out_
  };

  void prepare(const EncodeInput& input, const PackCodec& codec, bool log, std::int64_t first) {
    input_ = &input;
    codec_ = &codec;
    log_ = log;
    first_ = first;
    packs_ = std::min(batch_packs, input.count - first + 1);
    if (!out_) {
      out_ = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(batch_packs) *
                                                    pack_coded_room(pack_plain_size));
    }
  }

  // Reads the batch's plain bytes with one call, then codes pack after pack.
  void run() override {
    done_.clear();
    lines_.clear();
    status_ = retf::ok;
    std::size_t want = 0;
    for (std::int64_t k = 0; k < packs_; ++k) want += pack_size(*input_, first_ + k);
    const std::int64_t offset = (first_ - 1) * pack_plain_size;
    error_.clear();
    char* plain = plain_scratch();
    const std::size_t got = input_->in.read_at(offset, plain, want, error_);
    std::size_t at = 0;
    std::size_t end = 0;
    for (std::int64_t k = 0; k < packs_; ++k) {
      const std::int64_t i = first_ + k;
      const std::size_t n = pack_size(*input_, i);
      if (at + n > got) {
        if (error_.empty()) {
          error_ =
              "Read error on `" + input_->filein + "`: the file became shorter while it was read";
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
    if (log_) ctx.log.add_lines(lines_.first(taken));
    if (status != retf::ok) return status;
    held.hold(std::string_view(out_.get(), done_.back().end));
    return poll_run(ctx);
  }

 private:
  const EncodeInput* input_ = nullptr;
  const PackCodec* codec_ = nullptr;
  bool log_ = false;
  std::int64_t first_ = 0;
  std::int64_t packs_ = 0;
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
  PackPipeline<EncodeBatch> pipeline(ctx.threads, batch_count(input.count), held);
  return pipeline.run(
      [&](EncodeBatch& b, std::int64_t k) {
        b.prepare(input, codec, log, k * batch_packs + 1);
        return true;
      },
      [&](EncodeBatch& b) { return b.consume(ctx, progress, held, poolsize); },
      [&] { return held.flush() ? retf::ok : output_failed(ctx, out); });
}

}  // namespace orv
