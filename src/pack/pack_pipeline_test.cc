// The pipeline with far more batches than its window of slots: every slot is prepared
// again many times, and a slot whose bytes are still held, or still being coded, must not
// be, or the output takes another batch's bytes.
#include "pack/pack_pipeline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace orv {
namespace {

constexpr int threads = 8;
constexpr std::int64_t batch_total = 400;  // the window at 8 workers is 20 slots
constexpr std::size_t batch_bytes = 1000;  // far below write_chunk: holding goes by count

// The bytes batch `k` is coded to.
std::string batch_text(std::int64_t k) {
  std::string text(batch_bytes, '\0');
  std::uint32_t x = static_cast<std::uint32_t>(k) * 2654435761u + 1;
  for (char& c : text) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x >> 24);
  }
  return text;
}

// A batch that codes its number into bytes of its own, taking longer for some numbers
// than others so that the workers finish out of order.
class NumberBatch : public PoolTask {
 public:
  void prepare(std::int64_t k) {
    k_ = k;
    bytes_.assign(batch_bytes, '?');  // what a reused slot holds until it is coded again
  }
  void run() override {
    std::uint64_t spin = 0;
    for (std::int64_t i = 0; i < (k_ % 5) * 20000; ++i) spin = spin * 31 + static_cast<unsigned>(i);
    spun_ = spin;
    bytes_ = batch_text(k_);
  }
  std::string_view bytes() const { return bytes_; }
  std::int64_t number() const { return k_; }

 private:
  std::int64_t k_ = -1;
  std::string bytes_;
  volatile std::uint64_t spun_ = 0;
};

class StringSink : public OutputSink {
 public:
  bool write(std::string_view data) override {
    text.append(data);
    return true;
  }
  bool write_at(std::int64_t, std::string_view) override { return false; }
  std::int64_t position() const override { return static_cast<std::int64_t>(text.size()); }
  bool commit() override { return true; }
  const std::string& error() const override { return error_; }

  std::string text;

 private:
  std::string error_;
};

TEST(PackPipeline, ManyMoreBatchesThanSlotsAtEightThreadsComeOutWholeAndInOrder) {
  ASSERT_GT(pipeline_workers(threads, batch_total), 1u);
  StringSink sink;
  HeldWrites held(&sink);
  PackPipeline<NumberBatch> pipeline(threads, batch_total, held);
  std::set<const NumberBatch*> slots;
  std::vector<std::int64_t> consumed;
  const int status = pipeline.run(
      [&](NumberBatch& b, std::int64_t k) {
        slots.insert(&b);
        b.prepare(k);
        return true;
      },
      [&](NumberBatch& b) {
        consumed.push_back(b.number());
        held.hold(b.bytes());
        return retf::ok;
      },
      [&] { return held.flush() ? retf::ok : retf::io_error; });
  ASSERT_EQ(status, retf::ok);
  EXPECT_LT(slots.size(), static_cast<std::size_t>(batch_total) / 10) << "slots are reused";
  ASSERT_EQ(consumed.size(), static_cast<std::size_t>(batch_total));
  for (std::int64_t k = 0; k < batch_total; ++k) {
    ASSERT_EQ(consumed[static_cast<std::size_t>(k)], k) << "taken back in order";
  }
  ASSERT_EQ(sink.text.size(), static_cast<std::size_t>(batch_total) * batch_bytes);
  for (std::int64_t k = 0; k < batch_total; ++k) {
    const std::string_view got(sink.text.data() + k * batch_bytes, batch_bytes);
    ASSERT_TRUE(got == batch_text(k)) << "batch " << k << " holds other bytes";
  }
}

}  // namespace
}  // namespace orv
