// Every single-byte change and every truncation of a small three-pack container goes
// through decode, test and info: none crashes or hangs, every change the format can
// detect gets the status of the check that sees it, and decode leaves either no output
// (the previous target untouched) or the correct plain file.
//
// A changed plain size is damage to decode and test (the packs give another length), and
// info, which reads no pack, reports it.
//
// What the format does not check, so a change there passes:
// - the signature text (any text is accepted; only its length byte matters);
// - version records that read back as plain "3.00" (builds above 9999, status 7);
// - the random part of the encoded name (a pair that decodes to the same byte);
// - the pool size for decode and test (only info uses it, to skip the packs);
// - the pack heads and pack data for info (it never reads them);
// - the date and time words, the description checksum and the description text;
// - a description length made shorter (the bytes after it are never read).
//
// Salvage goes through every change and truncation as well: it never writes a byte of a
// pack that failed its CRC (such a pack's range is zeros), recovers every pack the
// change left whole, and reports the status decode gives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "codec/tcd04.h"
#include "format/heads.h"
#include "format/version.h"
#include "ops/ops_testing.h"
#include "ops/salvage.h"
#include "ops/status.h"

namespace orv {
namespace {

using testing::container_layout;
using testing::Harness;
using testing::Layout;
using testing::le16;
using testing::OpsTest;
using testing::read_file;
using testing::write_file;
using namespace testing::container_fields;

constexpr unsigned char changes[] = {0x01, 0x80, 0xFF};
constexpr std::string_view previous_target = "the file that was here before";

// Literals (0xFE and 0x00 among them) and runs in every pack, so a change can hit a
// literal, an escaped flag, a run's count or its byte.
std::string three_packs() {
  std::string plain;
  for (int pack = 0; pack < 3; ++pack) {
    std::string p = testing::random_bytes(24, static_cast<std::uint32_t>(pack + 1));
    p[3] = '\xFE';
    p[4] = '\0';
    for (int run = 0; p.size() < pack_plain_size; ++run)
      p.append(250, static_cast<char>(run * 37 + pack));
    p.resize(pack == 2 ? 500 : pack_plain_size);
    plain += p;
  }
  return plain;
}

// The statuses the three operations give, and whether decode puts the plain file in place.
struct Expected {
  int decode_test = retf::ok;
  int info = retf::ok;
  bool output = true;
};

constexpr Expected passes{};
constexpr Expected bad_version{retf::bad_version, retf::bad_version, false};
constexpr Expected damaged_heads{retf::damaged, retf::damaged, false};
// Found at the add head after every pack passed: the complete output is put in place.
constexpr Expected damaged_add_head{retf::damaged, retf::damaged, true};

std::string changed(const std::string& c, std::size_t at, unsigned char x) {
  std::string s = c;
  s[at] = static_cast<char>(static_cast<unsigned char>(s[at]) ^ x);
  return s;
}

Expected expect_version(const std::string& damaged) {
  const std::string record = damaged.substr(version_offset, 4);
  const bool reads_as_ours = version_convert(version_convert(record, "bin->ver"), "ver->bin") ==
                             version_convert("3.00", "ver->bin");
  return reads_as_ours ? passes : bad_version;
}

Expected expect_name(const std::string& c, const std::string& damaged, std::size_t at) {
  const std::size_t pair = at - (at - name_offset) % 2;
  return tcd04d(c.substr(pair, 2)) == tcd04d(damaged.substr(pair, 2)) ? passes : damaged_heads;
}

Expected expect_pack(const Layout& l, const std::string& damaged, std::size_t at) {
  std::size_t head = l.packs.front();
  for (std::size_t p : l.packs) {
    if (p <= at) head = p;
  }
  if (at - head >= 2) return {retf::auth_failed, retf::ok, false};  // CRC or data: the CRC
  const std::uint32_t length = le16(damaged, head);
  const bool readable = length <= max_coded_pack && head + packhead_size + length <= l.size;
  return {readable ? retf::auth_failed : retf::damaged, retf::ok, false};
}

Expected expect_add_head(const Layout& l, const std::string& damaged, std::size_t at) {
  const std::size_t field = at - l.addhead;
  if (field < sizereal_bytes) return damaged_add_head;
  if (field < sizereal_bytes + datetime_bytes) return passes;
  if (field < sizereal_bytes + datetime_bytes + description_length_bytes) {
    const std::uint32_t length = le16(damaged, l.addhead + sizereal_bytes + datetime_bytes);
    const bool fits = length <= max_description && l.description + length <= l.size;
    return fits && length <= l.description_length ? passes : damaged_add_head;
  }
  return passes;
}

Expected expect_change(const Layout& l, const std::string& c, std::size_t at, unsigned char x) {
  const std::string damaged = changed(c, at, x);
  if (at == 0) return bad_version;  // the version is then read from the signature's bytes
  if (at < version_offset) return passes;
  if (at < filehead_offset) return expect_version(damaged);
  if (at < name_offset) return damaged_heads;  // name length or name checksum
  if (at < l.plain_size) return expect_name(c, damaged, at);
  if (at < l.mainhead) return {retf::damaged, retf::ok, false};  // the plain size
  if (at < l.count) return {retf::ok, retf::damaged, true};      // info skips to the wrong place
  if (at < l.first_pack) return damaged_heads;                   // the count misplaces the add head
  if (at < l.addhead) return expect_pack(l, damaged, at);
  return expect_add_head(l, damaged, at);
}

Expected expect_truncated(const Layout& l, std::size_t length) {
  if (length == 0) return {retf::input_missing, retf::input_missing, false};
  if (length < filehead_offset) return bad_version;
  if (length < l.addhead) return damaged_heads;
  return damaged_add_head;
}

class TamperTest : public OpsTest {
 protected:
  void SetUp() override {
    OpsTest::SetUp();
    plain_ = three_packs();
    write_file(path("plain.bin"), plain_);
    Harness h;
    ASSERT_EQ(encode(h, path("plain.bin"), path("c.orv"), "User", "Secret", "", "notes").retf, 0);
    vlsi_ = last_vlsi_;
    container_ = read_file(path("c.orv"));
    layout_ = container_layout(container_);
    ASSERT_EQ(layout_.packs.size(), 3u);
    ASSERT_EQ(layout_.description_length, 5u);
    ASSERT_EQ(layout_.description + layout_.description_length, layout_.size);
  }

  // Runs decode (over an existing target), test and info on `bytes`; "" when each gives
  // what `want` says, else what differed.
  std::string run(const std::string& bytes, const Expected& want) {
    write_file(path("t.orv"), bytes);
    write_file(path("out.bin"), previous_target);
    std::string out = path("out.bin");
    std::string fault;
    Harness hd, ht, hi;
    const int decoded = decode(hd, path("t.orv"), out, vlsi_).retf;
    const int tested = test(ht, path("t.orv"), vlsi_).retf;
    const int info_status = info(hi, path("t.orv")).retf;
    if (decoded != want.decode_test) fault += " decode " + std::to_string(decoded);
    if (tested != want.decode_test) fault += " test " + std::to_string(tested);
    if (info_status != want.info) fault += " info " + std::to_string(info_status);
    const std::string target = read_file(path("out.bin"));
    if (target != (want.output ? plain_ : std::string(previous_target))) {
      fault += target == previous_target ? " target untouched" : " target replaced";
    }
    if (listing().size() != 4) fault += " a temporary file was left";
    return fault;
  }

  // Salvages `bytes` over an existing target and tests it with salvage; "" when every
  // pack `whole` names is recovered, every other pack's range is its plain bytes or
  // zeros as the report says, and the status is `want`'s, else what differed.
  std::string run_salvage(const std::string& bytes, const std::vector<bool>& whole,
                          const Expected& want) {
    write_file(path("t.orv"), bytes);
    write_file(path("out.bin"), previous_target);
    std::string out = path("out.bin");
    Harness hd, ht;
    SalvageReport report, tested;
    const int decoded = salvage(hd, path("t.orv"), out, vlsi_, report).retf;
    const int test_status = test_salvage(ht, path("t.orv"), vlsi_, tested).retf;
    std::string fault;
    const int status = decoded == retf::ok ? report.status : decoded;
    if (status != want.decode_test) fault += " status " + std::to_string(status);
    if (test_status != decoded || tested.status != report.status) fault += " test disagrees";
    if (listing().size() != 4) fault += " a temporary file was left";
    const std::string target = read_file(path("out.bin"));
    const bool any_whole = std::find(whole.begin(), whole.end(), true) != whole.end();
    if (decoded != retf::ok) {
      if (target != previous_target) fault += " target replaced on failure";
      if (any_whole) fault += " nothing recovered";
      return fault;
    }
    if (target.size() != plain_.size()) {
      return fault + " output of " + std::to_string(target.size());
    }
    for (std::size_t i = 0; i < whole.size(); ++i) {
      const std::size_t start = i * pack_plain_size;
      const std::string want_bytes = plain_.substr(start, pack_plain_size);
      const std::string got = target.substr(start, pack_plain_size);
      const auto number = static_cast<std::int64_t>(i + 1);
      const bool reported =
          std::any_of(report.ranges.begin(), report.ranges.end(), [&](const SalvageRange& r) {
            return r.intact && r.first_pack <= number && number <= r.last_pack;
          });
      if (got != (reported ? want_bytes : std::string(got.size(), '\0'))) {
        fault += " pack " + std::to_string(i + 1) + " not as reported";
      }
      if (whole[i] && !reported) fault += " pack " + std::to_string(i + 1) + " lost";
    }
    return fault;
  }

  // The packs a change at `at` leaves whole: all but the one it lies in.
  std::vector<bool> whole_after_change(std::size_t at) const {
    std::vector<bool> whole;
    for (const std::size_t p : layout_.packs) {
      whole.push_back(at < p || at >= p + packhead_size + le16(container_, p));
    }
    return whole;
  }

  // The packs a container cut to `length` bytes still holds.
  std::vector<bool> whole_after_cut(std::size_t length) const {
    std::vector<bool> whole;
    for (const std::size_t p : layout_.packs) {
      whole.push_back(p + packhead_size + le16(container_, p) <= length);
    }
    return whole;
  }

  // The faults `check` finds in each container that one byte changed by each of
  // `changes` makes, named by offset and change. `check(bytes, at, x)` gives "" or a fault.
  template <typename Check>
  std::vector<std::string> faults_after_changes(Check check) const {
    std::vector<std::string> faults;
    for (std::size_t at = 0; at < container_.size(); ++at) {
      for (const unsigned char x : changes) {
        const std::string fault = check(changed(container_, at, x), at, x);
        if (!fault.empty()) {
          faults.push_back("offset " + std::to_string(at) + " xor " + std::to_string(x) + ":" +
                           fault);
        }
      }
    }
    return faults;
  }

  // The same for each shorter cut of the container: `check(bytes, length)`.
  template <typename Check>
  std::vector<std::string> faults_after_cuts(Check check) const {
    std::vector<std::string> faults;
    for (std::size_t length = 0; length < container_.size(); ++length) {
      const std::string fault = check(container_.substr(0, length), length);
      if (!fault.empty()) faults.push_back("length " + std::to_string(length) + ":" + fault);
    }
    return faults;
  }

  std::string plain_;
  std::string vlsi_;
  std::string container_;
  Layout layout_;
};

TEST_F(TamperTest, IntactContainerPassesEveryOperation) { EXPECT_EQ(run(container_, passes), ""); }

TEST_F(TamperTest, EverySingleByteChangeIsDetectedOrHarmless) {
  EXPECT_THAT(faults_after_changes([&](const std::string& bytes, std::size_t at, unsigned char x) {
                return run(bytes, expect_change(layout_, container_, at, x));
              }),
              ::testing::IsEmpty());
}

TEST_F(TamperTest, EveryTruncationIsDamageAndAnAppendedByteToo) {
  EXPECT_THAT(faults_after_cuts([&](const std::string& bytes, std::size_t length) {
                return run(bytes, expect_truncated(layout_, length));
              }),
              ::testing::IsEmpty());
  EXPECT_EQ(run(container_ + '\0', damaged_add_head), "");
}

TEST_F(TamperTest, SalvageRecoversEveryPackASingleByteChangeLeavesWhole) {
  EXPECT_THAT(faults_after_changes([&](const std::string& bytes, std::size_t at, unsigned char x) {
                return run_salvage(bytes, whole_after_change(at),
                                   expect_change(layout_, container_, at, x));
              }),
              ::testing::IsEmpty());
}

TEST_F(TamperTest, SalvageRecoversThePacksBeforeEveryTruncation) {
  EXPECT_THAT(faults_after_cuts([&](const std::string& bytes, std::size_t length) {
                return run_salvage(bytes, whole_after_cut(length),
                                   expect_truncated(layout_, length));
              }),
              ::testing::IsEmpty());
}

}  // namespace
}  // namespace orv
