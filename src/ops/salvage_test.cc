// Salvage of damaged containers: intact packs at their place, damaged ranges as zeros,
// the ranges reported, the status plain decode would give.
#include "ops/salvage.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "format/binfield.h"
#include "format/heads.h"
#include "io/run_signal.h"
#include "ops/ops_testing.h"
#include "ops/status.h"

namespace orv {
namespace {

using testing::container_layout;
using ::testing::Contains;
using ::testing::ElementsAre;
using testing::Harness;
using testing::Layout;
using testing::OpsTest;
using testing::Outcome;
using testing::read_file;
using testing::write_file;

constexpr std::int64_t pack = pack_plain_size;
// 40 full packs and a short last one, incompressible, so no two packs fit in the bytes
// one pack may take.
constexpr std::int64_t packs = 41;
constexpr std::int64_t plain_size = (packs - 1) * pack + 1000;

std::string zeroed(std::string plain, std::int64_t number) {
  const auto start = static_cast<std::size_t>((number - 1) * pack);
  const std::size_t length = std::min(static_cast<std::size_t>(pack), plain.size() - start);
  std::fill_n(plain.begin() + static_cast<std::ptrdiff_t>(start), length, '\0');
  return plain;
}

SalvageRange intact(std::int64_t first, std::int64_t last, std::int64_t length) {
  return {first, last, (first - 1) * pack, length, true};
}

SalvageRange damaged(std::int64_t first, std::int64_t last, std::int64_t length) {
  return {first, last, (first - 1) * pack, length, false};
}

// "" when equal, else where they first differ (the bytes are too many to print).
std::string difference(const std::string& got, const std::string& want) {
  if (got == want) return "";
  const auto at =
      std::mismatch(got.begin(), got.end(), want.begin(), want.end()).first - got.begin();
  return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size()) +
         ", first difference at " + std::to_string(at);
}

MATCHER_P(SameRange, r, "") {
  return arg.first_pack == r.first_pack && arg.last_pack == r.last_pack && arg.start == r.start &&
         arg.length == r.length && arg.intact == r.intact;
}

class SalvageTest : public OpsTest {
 protected:
  void SetUp() override {
    OpsTest::SetUp();
    plain_ = testing::random_bytes(static_cast<std::size_t>(plain_size), 7);
    write_file(path("plain.bin"), plain_);
    Harness h;
    ASSERT_EQ(encode(h, path("plain.bin"), path("c.orv")).retf, retf::ok);
    vlsi_ = last_vlsi_;
    container_ = read_file(path("c.orv"));
    layout_ = container_layout(container_);
    ASSERT_EQ(layout_.packs.size(), static_cast<std::size_t>(packs));
  }

  // Byte `k` of pack `number`'s data.
  std::size_t data_at(std::int64_t number, std::size_t k = 100) const {
    return layout_.packs[static_cast<std::size_t>(number - 1)] + packhead_size + k;
  }

  // Salvages `bytes` into out.bin; `output` gets what was written ("" for nothing).
  Outcome run(const std::string& bytes, SalvageReport& report, std::string& output) {
    write_file(path("t.orv"), bytes);
    std::string out = path("out.bin");
    Harness h;
    const Outcome o = salvage(h, path("t.orv"), out, vlsi_, report);
    log_ = h.log.lines;
    output = std::filesystem::exists(out) ? read_file(out) : std::string();
    return o;
  }

  std::string plain_;
  std::string vlsi_;
  std::string container_;
  Layout layout_;
  std::vector<std::string> log_;
};

TEST_F(SalvageTest, DamagedPacksAreZeroFilledAndEveryOtherByteIsInPlace) {
  std::string bytes = container_;
  for (const std::int64_t number : {1, 37, 41}) bytes[data_at(number)] ^= 0x40;
  SalvageReport report;
  std::string output;
  const Outcome o = run(bytes, report, output);
  ASSERT_EQ(o.retf, retf::ok);
  EXPECT_EQ(o.ret, ret_done);
  EXPECT_EQ(report.status, retf::auth_failed);
  EXPECT_EQ(difference(output, zeroed(zeroed(zeroed(plain_, 1), 37), 41)), "");
  EXPECT_THAT(report.ranges,
              ElementsAre(SameRange(damaged(1, 1, pack)), SameRange(intact(2, 36, 35 * pack)),
                          SameRange(damaged(37, 37, pack)), SameRange(intact(38, 40, 3 * pack)),
                          SameRange(damaged(41, 41, 1000))));
  EXPECT_EQ(report.packs, packs);
  EXPECT_EQ(report.salvaged, packs - 3);
  EXPECT_EQ(report.lost, 2 * pack + 1000);
  EXPECT_EQ(salvage_map_text(report),
            "0 16384 damaged\n16384 573440 intact\n589824 16384 damaged\n"
            "606208 49152 intact\n655360 1000 damaged\n");
  EXPECT_THAT(log_, Contains("pack 37: bytes 589824-606207 filled with zeros"));
  EXPECT_THAT(log_, Contains("Salvaged 38 of 41 packs; 33768 bytes lost"));
  EXPECT_THAT(log_, Contains("Load Pack 36: Ok"));
  EXPECT_THAT(log_, ::testing::Not(Contains("Load Pack 37: Ok")));
}

TEST_F(SalvageTest, NeighbouringDamagedPacksFormOneRange) {
  std::string bytes = container_;
  bytes[data_at(37)] ^= 0x01;
  bytes[data_at(38)] ^= 0x01;
  SalvageReport report;
  std::string output;
  ASSERT_EQ(run(bytes, report, output).retf, retf::ok);
  EXPECT_EQ(difference(output, zeroed(zeroed(plain_, 37), 38)), "");
  EXPECT_EQ(salvage_lines(report, true),
            (std::vector<std::string>{"packs 37-38: bytes 589824-622591 filled with zeros",
                                      "Salvaged 39 of 41 packs; 32768 bytes lost"}));
}

// A pack head whose length is wrong breaks the chain the lengths make; the packs after
// it are found again by their contents.
TEST_F(SalvageTest, DamagedPackHeadIsResynchronised) {
  struct Case {
    const char* name;
    std::size_t at;
    unsigned char x;
    bool data_too;  // a byte of the pack's data is damaged as well
  };
  const std::size_t head20 = layout_.packs[19];
  const Case cases[] = {
      {"length made longer", head20 + 1, 0x01, false},
      {"length made shorter", head20, 0x80, false},
      {"length past any pack", head20 + 1, 0xF0, false},
      {"length and data", head20 + 1, 0x01, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = container_;
    bytes[c.at] = static_cast<char>(static_cast<unsigned char>(bytes[c.at]) ^ c.x);
    if (c.data_too) bytes[data_at(20)] ^= 0x10;
    SalvageReport report;
    std::string output;
    ASSERT_EQ(run(bytes, report, output).retf, retf::ok);
    EXPECT_NE(report.status, retf::ok);
    // Only the length was damaged: the pack's own bytes still pass its CRC.
    EXPECT_EQ(difference(output, c.data_too ? zeroed(plain_, 20) : plain_), "");
    EXPECT_EQ(report.salvaged, c.data_too ? packs - 1 : packs);
  }
}

// The scan's progress by bytes, as the events give it.
class ScanEvents : public NoEvents {
 public:
  void scanned(std::int64_t at, std::int64_t total) override { seen.emplace_back(at, total); }
  std::vector<std::pair<std::int64_t, std::int64_t>> seen;
};

// 64 MiB between the main head and pack 1 in which every position reads as a possible
// pack length, so only the data could tell that no pack lies there: the packs after it
// are found and placed counted back from the add head, and the scan shows its progress
// by bytes.
TEST_F(SalvageTest, PacksAfterGarbageThatReadsAsPackLengthsAreFound) {
  std::string garbage = testing::random_bytes(std::size_t{64} << 20, 11);
  for (char& c : garbage) c = static_cast<char>(static_cast<unsigned char>(c) & 0x3F);
  std::string bytes =
      container_.substr(0, layout_.first_pack) + garbage + container_.substr(layout_.first_pack);
  // The add head states the container's length, as if it had been written so.
  const std::string length = le_field(static_cast<std::int64_t>(bytes.size()), 4);
  bytes.replace(layout_.addhead + garbage.size(), length.size(), length);
  write_file(path("t.orv"), bytes);
  Harness h;
  ScanEvents events;
  OpEnv env{h.log, events, h.random, h.clock};
  const Result<Decoded> result = orv::decode(
      env,
      DecodeRequest{
          path("t.orv"), path("out.bin"), {"user", "secret", vlsi_}, false, false, false, true});
  ASSERT_TRUE(result);
  ASSERT_TRUE(result->salvage);
  const SalvageReport& report = *result->salvage;
  EXPECT_NE(report.status, retf::ok);
  EXPECT_EQ(difference(read_file(path("out.bin")), plain_), "");
  EXPECT_EQ(report.salvaged, packs);
  EXPECT_THAT(report.ranges, ElementsAre(SameRange(intact(1, packs, plain_size))));
  const auto size = static_cast<std::int64_t>(bytes.size());
  ASSERT_GE(events.seen.size(), 10u);
  for (std::size_t i = 0; i < events.seen.size(); ++i) {
    EXPECT_EQ(events.seen[i].second, size);
    EXPECT_LE(events.seen[i].first, size);
    if (i > 0) {
      EXPECT_GT(events.seen[i].first, events.seen[i - 1].first);
    }
  }
  EXPECT_GT(events.seen.back().first, static_cast<std::int64_t>(garbage.size()));
}

// The short last pack moved in front of the last full one: both pass their CRCs, but
// neither has the length its place needs, so neither is written there.
TEST_F(SalvageTest, PacksInTheWrongPlaceForTheirLengthAreLost) {
  const std::size_t full_at = layout_.packs[packs - 2];
  const std::size_t short_at = layout_.packs[packs - 1];
  std::string bytes =
      container_.substr(0, full_at) + container_.substr(short_at, layout_.addhead - short_at) +
      container_.substr(full_at, short_at - full_at) + container_.substr(layout_.addhead);
  ASSERT_EQ(bytes.size(), container_.size());
  bytes[data_at(1)] ^= 0x40;  // so that decode fails and salvage reads the packs
  SalvageReport report;
  std::string output;
  ASSERT_EQ(run(bytes, report, output).retf, retf::ok);
  EXPECT_NE(report.status, retf::ok);
  EXPECT_EQ(difference(output, zeroed(zeroed(zeroed(plain_, 1), packs - 1), packs)), "");
  EXPECT_THAT(report.ranges, ElementsAre(SameRange(damaged(1, 1, pack)),
                                         SameRange(intact(2, packs - 2, (packs - 3) * pack)),
                                         SameRange(damaged(packs - 1, packs, pack + 1000))));
}

// A container of one full pack whose heads claim the largest plain file: the output has
// that size, its zeros take no blocks where the file system has holes, and the packs
// missing at the end are damage.
TEST_F(SalvageTest, ZerosOfLostPacksAreHolesAndMissingPacksAreDamage) {
  write_file(path("a.bin"), std::string(pack, 'a'));
  Harness h;
  ASSERT_EQ(encode(h, path("a.bin"), path("a.orv")).retf, retf::ok);
  std::string bytes = read_file(path("a.orv"));
  const Layout l = container_layout(bytes);
  ASSERT_LT(bytes.size(), 400u);
  bytes.replace(l.plain_size, 4, le_field(max_plain_size, 4));
  bytes.replace(l.count, 2, le_field(max_pack_count, 2));
  vlsi_ = last_vlsi_;
  SalvageReport report;
  std::string output;
  write_file(path("t.orv"), bytes);
  std::string out = path("out.bin");
  Harness s;
  ASSERT_EQ(salvage(s, path("t.orv"), out, vlsi_, report).retf, retf::ok);
  EXPECT_EQ(report.status, retf::damaged);
  EXPECT_THAT(report.ranges,
              ElementsAre(SameRange(intact(1, 1, pack)),
                          SameRange(damaged(2, max_pack_count, max_plain_size - pack))));
  struct stat st {};
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, max_plain_size);
  // Where a file that is all hole takes blocks, the file system has none to give.
  const std::string probe = path("probe.bin");
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, max_plain_size), 0);
  struct stat hole {};
  ASSERT_EQ(::fstat(fd, &hole), 0);
  ::close(fd);
  if (hole.st_blocks * 512 >= max_plain_size) GTEST_SKIP() << "no holes in " << path("");
  EXPECT_LT(st.st_blocks * 512, std::int64_t{1} << 20);
}

TEST_F(SalvageTest, CutOffContainerKeepsThePacksBeforeTheCut) {
  const std::string bytes = container_.substr(0, data_at(30, 5000));
  SalvageReport report;
  std::string output;
  ASSERT_EQ(run(bytes, report, output).retf, retf::ok);
  EXPECT_EQ(report.status, retf::damaged);
  std::string want = plain_;
  std::fill(want.begin() + 29 * pack, want.end(), '\0');
  EXPECT_EQ(difference(output, want), "");
  EXPECT_THAT(report.ranges, ElementsAre(SameRange(intact(1, 29, 29 * pack)),
                                         SameRange(damaged(30, 41, 11 * pack + 1000))));
}

// Bytes lost from, or added to, one pack in the middle (a broken copy): the add head
// still holds the length the container was written with, yet it ends the file, so the
// packs after the damage are found and counted back from it.
TEST_F(SalvageTest, PacksAfterBytesCutOrAddedAreFound) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::size_t at = data_at(20, 5000);
  // Pack 30's length one off: its data still decode where they lie, inside the packs
  // counted back from the add head.
  std::string length_off = container_;
  length_off[layout_.packs[29]] ^= 0x01;
  const Case cases[] = {
      {"1000 bytes cut", container_.substr(0, at) + container_.substr(at + 1000)},
      {"1000 bytes added",
       container_.substr(0, at) + std::string(1000, '\0') + container_.substr(at)},
      {"3000 bytes added and a later pack's length one off",
       container_.substr(0, at) + testing::random_bytes(3000, 9) + length_off.substr(at)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SalvageReport report;
    std::string output;
    ASSERT_EQ(run(c.bytes, report, output).retf, retf::ok);
    EXPECT_NE(report.status, retf::ok);
    EXPECT_EQ(difference(output, zeroed(plain_, 20)), "");
    EXPECT_THAT(report.ranges,
                ElementsAre(SameRange(intact(1, 19, 19 * pack)), SameRange(damaged(20, 20, pack)),
                            SameRange(intact(21, 41, 20 * pack + 1000))));
  }
}

// The file head's name checksum fails: the packs are found where they can begin, and
// the plain size follows from the packs found.
TEST_F(SalvageTest, DamagedFileHeadStillSalvages) {
  using namespace testing::container_fields;
  struct Case {
    const char* name;
    std::size_t at;
  };
  const Case cases[] = {
      {"name", name_offset + 2},
      {"name checksum", filehead_offset + 1},
      {"name length", filehead_offset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = container_;
    bytes[c.at] ^= 0x04;
    bytes[data_at(5)] ^= 0x04;
    SalvageReport report;
    std::string output;
    ASSERT_EQ(run(bytes, report, output).retf, retf::ok);
    EXPECT_EQ(report.status, retf::damaged);
    EXPECT_EQ(difference(output, zeroed(plain_, 5)), "");
    EXPECT_EQ(report.packs, packs);
  }
}

TEST_F(SalvageTest, DamagedPackCountIsTakenFromTheFileHead) {
  std::string bytes = container_;
  bytes[layout_.count] ^= 0x08;
  SalvageReport report;
  std::string output;
  ASSERT_EQ(run(bytes, report, output).retf, retf::ok);
  EXPECT_EQ(report.status, retf::damaged);
  EXPECT_EQ(difference(output, plain_), "");
}

TEST_F(SalvageTest, IntactContainerDecodesAsBefore) {
  SalvageReport report;
  std::string output;
  const Outcome o = run(container_, report, output);
  ASSERT_EQ(o.retf, retf::ok);
  EXPECT_EQ(report.status, retf::ok);
  EXPECT_EQ(difference(output, plain_), "");
  EXPECT_THAT(report.ranges, ElementsAre(SameRange(intact(1, 41, plain_size))));
  EXPECT_EQ(log_.back(), "Salvaged 41 of 41 packs; 0 bytes lost");
}

// Credentials are checked as on decode; a password that passes the checksum but gives
// another key fails every pack, and then nothing is written either.
TEST_F(SalvageTest, WrongPasswordWritesNothing) {
  for (const char* password : {"wrong", "terces"}) {
    SCOPED_TRACE(password);
    write_file(path("out.bin"), "before");
    std::string out = path("out.bin");
    Harness h;
    SalvageReport report;
    const Outcome o = salvage(h, path("c.orv"), out, vlsi_, report, "user", password);
    EXPECT_EQ(o.retf, retf::auth_failed);
    EXPECT_EQ(read_file(out), "before");
    EXPECT_EQ(listing().size(), 3u);  // plain.bin, c.orv, out.bin
  }
}

TEST_F(SalvageTest, SignalStopsTheScanAndNothingIsWritten) {
  std::string bytes = container_;
  bytes[data_at(1)] ^= 0x40;  // decode fails at once; the scan sees the signal
  raise_pending_signal(SIGINT);
  SalvageReport report;
  std::string output;
  EXPECT_EQ(run(bytes, report, output).retf, retf::interrupted);
  EXPECT_THAT(log_, Contains("----------------------------- Salvage"));
  EXPECT_EQ(output, "");
  EXPECT_EQ(listing().size(), 3u);  // plain.bin, c.orv, t.orv
}

// Standard output cannot take back what decode wrote before the damage, so salvage reads
// the container afresh from the start: the bytes are those salvage writes to a file.
TEST_F(SalvageTest, StandardInputToStandardOutput) {
  std::string bytes = container_;
  bytes[data_at(30)] ^= 0x40;
  write_file(path("t.orv"), bytes);
  Outcome o;
  SalvageReport report;
  {
    testing::RedirectedStream in(STDIN_FILENO, path("t.orv"), O_RDONLY);
    testing::RedirectedStream out(STDOUT_FILENO, path("stdout"), O_WRONLY | O_CREAT | O_TRUNC);
    Harness h;
    h.stdin_input = true;
    h.stdout_output = true;
    std::string name = "-";
    o = salvage(h, "-", name, vlsi_, report);
  }
  ASSERT_EQ(o.retf, retf::ok);
  EXPECT_EQ(report.status, retf::auth_failed);
  EXPECT_EQ(difference(read_file(path("stdout")), zeroed(plain_, 30)), "");
}

TEST_F(SalvageTest, TestReportsEveryDamagedRangeAndWritesNothing) {
  std::string bytes = container_;
  for (const std::int64_t number : {3, 20}) bytes[data_at(number)] ^= 0x40;
  write_file(path("t.orv"), bytes);
  Harness h;
  SalvageReport report;
  const Outcome o = test_salvage(h, path("t.orv"), vlsi_, report);
  ASSERT_EQ(o.retf, retf::ok);
  EXPECT_EQ(report.status, retf::auth_failed);
  EXPECT_EQ(salvage_lines(report, false),
            (std::vector<std::string>{"pack 3: bytes 32768-49151 damaged",
                                      "pack 20: bytes 311296-327679 damaged",
                                      "Intact 39 of 41 packs; 32768 bytes lost"}));
  EXPECT_EQ(listing().size(), 3u);  // plain.bin, c.orv, t.orv
  Harness plain_test;
  EXPECT_EQ(test(plain_test, path("t.orv"), vlsi_).retf, retf::auth_failed);
}

}  // namespace
}  // namespace orv
