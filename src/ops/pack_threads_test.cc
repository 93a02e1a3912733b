// The pack loops give the same container, the same plain bytes and the same screen and
// log lines whatever the number of threads, and fail at the same pack in the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "codec/checksum.h"
#include "codec/crc16.h"
#include "codec/tcd04.h"
#include "codec/tcd05.h"
#include "format/binfield.h"
#include "format/heads.h"
#include "ops/ops_testing.h"
#include "ops/vlsi.h"
#include "text/product.h"

namespace orv {
namespace {

using testing::Harness;
using testing::OpsTest;
using testing::read_file;
using testing::write_file;

constexpr int thread_counts[] = {2, 3, 8};
constexpr std::size_t name_length = 9;  // "plain.bin"

// What one run left behind, to compare between thread counts.
struct RunResult {
  testing::Outcome outcome;
  std::vector<std::string> screen;
  std::vector<std::string> log;
  std::string file;  // the container or the decoded file ("" when absent)
};

void PrintTo(const RunResult& r, std::ostream* os) {
  *os << "retf " << r.outcome.retf << ", " << r.log.size() << " log lines, " << r.file.size()
      << " bytes";
}

bool operator==(const RunResult& a, const RunResult& b) {
  return a.outcome.ret == b.outcome.ret && a.outcome.retf == b.outcome.retf &&
         a.outcome.record == b.outcome.record && a.screen == b.screen && a.log == b.log &&
         a.file == b.file;
}

// 101 packs and a few bytes: random stretches, long runs, flag bytes and text.
std::string mixed_plain() {
  std::string s;
  for (std::uint32_t k = 0; s.size() < 101 * 16384; ++k) {
    s += testing::random_bytes(5000 + k % 7, k);
    s += std::string(700 + k, static_cast<char>(k));
    s += std::string(5 + k % 4, '\xFE');
    s += "Lorem ipsum  dolor   sit amet,    consectetur\n";
  }
  s.resize(101 * 16384 + 7);
  return s;
}

// Start of each pack head in a container written for "plain.bin".
std::vector<std::size_t> pack_offsets(const std::string& c, std::size_t count) {
  std::vector<std::size_t> at;
  std::size_t p = 81 + 7 + 2 * name_length + mainhead_size;
  for (std::size_t k = 0; k < count; ++k) {
    at.push_back(p);
    p += packhead_size + le_value(std::string_view(c).substr(p, 2), 2);
  }
  return at;
}

class PackThreads : public OpsTest {
 protected:
  void SetUp() override {
    OpsTest::SetUp();
    plain_ = mixed_plain();
    write_file(path("plain.bin"), plain_);
  }

  RunResult finish(Harness& h, testing::Outcome o, const std::string& file) {
    const bool exists = std::filesystem::exists(file);
    return {o, h.screen.transcript(), h.log.lines, exists ? read_file(file) : std::string()};
  }

  RunResult encode_with(int threads) {
    Harness h;
    h.env.threads = threads;
    std::filesystem::remove(path("c.orv"));
    testing::Outcome o = encode(h, path("plain.bin"), path("c.orv"));
    return finish(h, o, path("c.orv"));
  }

  RunResult decode_with(int threads) {
    Harness h;
    h.env.threads = threads;
    std::filesystem::remove(path("back.bin"));
    std::string out = path("back.bin");
    testing::Outcome o = decode(h, path("c.orv"), out, code_);
    return finish(h, o, out);
  }

  RunResult test_with(int threads) {
    Harness h;
    h.env.threads = threads;
    return finish(h, test(h, path("c.orv"), code_), "");
  }

  // Encodes on one thread and keeps the container and its code.
  void make_container() {
    const RunResult one = encode_with(1);
    ASSERT_EQ(one.outcome.retf, 0);
    container_ = one.file;
    code_ = last_vlsi_;
  }

  // Every operation on `bytes` as the container gives the same run on every thread count.
  void expect_same_runs(const std::string& bytes, int decode_retf, const char* what) {
    write_file(path("c.orv"), bytes);
    const RunResult decoded = decode_with(1);
    const RunResult tested = test_with(1);
    EXPECT_EQ(decoded.outcome.retf, decode_retf) << what;
    for (const int n : thread_counts) {
      EXPECT_EQ(decode_with(n), decoded) << what << ", decode on " << n << " threads";
      EXPECT_EQ(test_with(n), tested) << what << ", test on " << n << " threads";
    }
  }

  std::string plain_;
  std::string container_;
  std::string code_;
};

TEST_F(PackThreads, EncodeDecodeAndTestAreTheSameOnEveryThreadCount) {
  make_container();
  const RunResult one = encode_with(1);
  for (const int n : thread_counts) EXPECT_EQ(encode_with(n), one) << n << " threads";
  write_file(path("c.orv"), container_);
  const RunResult decoded = decode_with(1);
  ASSERT_EQ(decoded.outcome.retf, 0);
  EXPECT_TRUE(decoded.file == plain_);
  expect_same_runs(container_, 0, "intact container");
  const RunResult tested = test_with(4);
  EXPECT_EQ(tested.outcome.retf, 0);
  EXPECT_EQ(tested.log.size(), decoded.log.size());
}

// A container of more blocks than any thread count keeps in flight, so every block slot
// is read into again, after the batches from it were taken back or, ahead of that, once
// they were decoded: random packs (full size) and runs (a few bytes), so that some
// blocks give one batch and some several.
TEST_F(PackThreads, AContainerOfManyBlocksDecodesTheSameOnEveryThreadCount) {
  plain_.clear();
  for (std::uint32_t k = 0; k < 700; ++k) {
    plain_ +=
        k % 3 == 0 ? std::string(16384, static_cast<char>(k)) : testing::random_bytes(16384, k);
  }
  plain_ += "tail";
  write_file(path("plain.bin"), plain_);
  make_container();
  ASSERT_GT(container_.size(), 14u * (512u << 10));
  write_file(path("c.orv"), container_);
  const RunResult decoded = decode_with(1);
  ASSERT_EQ(decoded.outcome.retf, 0);
  EXPECT_TRUE(decoded.file == plain_);
  expect_same_runs(container_, 0, "container of many blocks");
}

TEST_F(PackThreads, AFailingPackEndsEveryThreadCountAtThatPack) {
  make_container();
  const std::vector<std::size_t> at = pack_offsets(container_, 102);
  std::string bad_crc = container_;
  bad_crc[at[36] + packhead_size + 100] ^= 0x40;  // pack 37's data
  expect_same_runs(bad_crc, retf::auth_failed, "pack 37 damaged");
  std::string bad_length = container_;
  bad_length.replace(at[58], 2, le_field(max_coded_pack + 1, 2));  // pack 59 longer than any pack
  expect_same_runs(bad_length, retf::damaged, "pack 59 too long");
  expect_same_runs(container_.substr(0, at[80] + 3000), retf::damaged, "cut in pack 81");
  expect_same_runs(container_.substr(0, at[66] + 2), retf::damaged, "cut in pack 67's head");

  write_file(path("c.orv"), bad_crc);
  const RunResult failed = decode_with(8);
  const std::string last = failed.log.back();
  EXPECT_EQ(last.substr(0, last.find(':')), " --> CRC_PACK          ");
  EXPECT_EQ(failed.log[failed.log.size() - 4], "Load Pack 36: Ok");
  EXPECT_EQ(failed.screen.back().substr(80), "Complete 36% / 37 pack of 102");
  EXPECT_EQ(listing(), (std::vector<std::string>{"c.orv", "plain.bin"}));
}

// Salvage's scan and write run on the workers too: the same ranges, bytes, screens and
// log lines on every thread count, for damage that breaks the chain of lengths and for
// damage that only fails a CRC.
TEST_F(PackThreads, SalvageIsTheSameOnEveryThreadCount) {
  make_container();
  const std::vector<std::size_t> at = pack_offsets(container_, 102);
  std::string bytes = container_;
  bytes[at[95]] ^= 0x01;                      // pack 96's length, one byte off
  bytes[at[6] + packhead_size + 10] ^= 0x40;  // pack 7's data
  write_file(path("c.orv"), bytes);
  const auto salvaged = [this](int n, bool decoding) {
    Harness h;
    h.env.threads = n;
    SalvageReport report;
    std::filesystem::remove(path("back.bin"));
    std::string out = path("back.bin");
    const testing::Outcome o = decoding ? salvage(h, path("c.orv"), out, code_, report)
                                        : test_salvage(h, path("c.orv"), code_, report);
    return std::pair(finish(h, o, out), report.ranges.size());
  };
  for (const bool decoding : {true, false}) {
    const auto one = salvaged(1, decoding);
    EXPECT_EQ(one.first.outcome.retf, 0);
    EXPECT_EQ(one.second, 3u);  // pack 7 lost; pack 96 kept, as only its length was damaged
    if (decoding) {
      EXPECT_EQ(one.first.file.size(), plain_.size());
    }
    for (const int n : {3, 8}) {
      EXPECT_EQ(salvaged(n, decoding), one) << (decoding ? "decode" : "test") << " on " << n;
    }
  }
}

TEST_F(PackThreads, AnInterruptionStopsEveryThreadCountAfterTheSamePack) {
  make_container();
  const auto interrupted = [this](int n, bool encoding) {
    write_file(path("c.orv"), container_);
    raise_pending_signal(SIGINT);
    RunResult r = encoding ? encode_with(n) : decode_with(n);
    clear_pending_signal();
    return r;
  };
  const RunResult e = interrupted(1, true);
  const RunResult d = interrupted(1, false);
  EXPECT_EQ(e.outcome.retf, retf::interrupted);
  EXPECT_EQ(d.outcome.retf, retf::interrupted);
  EXPECT_EQ(e.log[e.log.size() - 4], "Save Pack 1: Ok");
  EXPECT_EQ(d.log[d.log.size() - 4], "Load Pack 1: Ok");
  EXPECT_TRUE(e.file.empty() && d.file.empty());
  for (const int n : thread_counts) {
    EXPECT_EQ(interrupted(n, true), e) << n << " threads";
    EXPECT_EQ(interrupted(n, false), d) << n << " threads";
  }
  EXPECT_EQ(listing(), (std::vector<std::string>{"c.orv", "plain.bin"}));
}

// A pack no encoder writes: it expands far past one pack, with a CRC that matches. It is
// decoded apart from the batch: as the last pack it is taken; before the last it is
// damage, as every pack there of another length.
TEST_F(PackThreads, APackLongerThanAnyTheEncoderWritesStillDecodes) {
  make_container();
  std::int64_t login = 0;
  std::int64_t password = 0;
  std::int64_t rand = 0;
  std::string code = code_;
  ASSERT_TRUE(vlsi_load(login, password, rand, code));
  const Tcd05Keystream keystream(working_key(crc("secret", 0), rand));
  std::string coded;
  for (int k = 0; k < 100; ++k)
    coded += "\xFE\xFF" + std::string(1, static_cast<char>('A' + k % 3));
  std::string long_plain;
  for (int k = 0; k < 100; ++k) long_plain += std::string(255, static_cast<char>('A' + k % 3));
  // A full pack: 64 runs of 255 bytes and 64 bytes as they are.
  std::string full_coded;
  std::string full_plain;
  for (int k = 0; k < 64; ++k) {
    full_coded += "\xFE\xFF" + std::string(1, static_cast<char>('a' + k % 3));
    full_plain += std::string(255, static_cast<char>('a' + k % 3));
  }
  full_coded += std::string(64, 'x');
  full_plain += std::string(64, 'x');
  ASSERT_EQ(full_plain.size(), 16384u);
  struct Pack {
    std::string coded;
    std::string plain;
  };
  const auto container = [&](const std::vector<Pack>& packs) {
    std::size_t plain_size = 0;
    for (const Pack& p : packs) plain_size += p.plain.size();
    ScriptedRandom rnd({0.5});
    std::string c;
    save_markhead(c, product_banner, "3.00");
    c.push_back(static_cast<char>(name_length));
    c += le_field(checksum("plain.bin", 0, 16), 2);
    c += tcd04("plain.bin", tcd04_encode_mode, rnd);
    c += le_field(static_cast<std::int64_t>(plain_size), 4);
    save_mainhead(c, 0, static_cast<std::uint32_t>(packs.size()));
    for (const Pack& p : packs) {
      std::string data = p.coded;
      keystream.apply(data.data(), data.size());
      save_packhead(c, static_cast<std::uint32_t>(data.size()),
                    static_cast<std::uint32_t>(crc(p.plain, 0)));
      c += data;
    }
    save_addhead(c, static_cast<std::uint32_t>(c.size() + 12), "12-21-2024", "10:26:07", "");
    return c;
  };
  const std::string last = container({{full_coded, full_plain}, {coded, long_plain}});
  expect_same_runs(last, 0, "long last pack");
  write_file(path("c.orv"), last);
  const RunResult d = decode_with(4);
  EXPECT_TRUE(d.file == full_plain + long_plain);
  EXPECT_NE(std::find(d.log.begin(), d.log.end(), " --> SIZE_PACK_ORIGINAL: 25500"), d.log.end());
  expect_same_runs(container({{coded, long_plain}, {"world", "world"}}), retf::damaged,
                   "long pack before the last");
}

}  // namespace
}  // namespace orv
