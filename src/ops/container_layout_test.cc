/*
 * Encodes small files through the OpsTest fixture and checks the finished container byte by byte:
 * where its heads and packs start, what their fields hold, and which parts change with the random
 * draws and the clock. The offsets are worked out from the length of the stored name and of the
 * description, which move everything behind them. The last two tests read the harness screen
 * instead and check the progress lines shown while packs are handled.
 */
#include <gtest/gtest.h>

#include <string>

#include "codec/crc16.h"
#include "format/binfield.h"
#include "ops/ops_testing.h"

namespace orv {
namespace {

using testing::Harness;
using testing::OpsTest;
using testing::read_file;
using testing::write_file;

// substr() throws when `at` lies past the end, so a wrong offset fails the test instead of reading
// outside the string.
std::uint32_t field(const std::string& c, std::size_t at, int width) {
  return le_value(std::string_view(c).substr(at, static_cast<std::size_t>(width)), width);
}

// Pack data lengths found by walking the pack heads from the first one.
std::vector<std::uint32_t> pack_lengths(const std::string& c, std::size_t first,
                                        std::uint32_t count) {
  std::vector<std::uint32_t> lengths;
  std::size_t at = first;
  for (std::uint32_t i = 0; i < count; ++i) {
    lengths.push_back(field(c, at, 2));
    // A pack head is 4 bytes, a 2-byte data length and a 2-byte CRC, so the next head lies 4 +
    // length further on. The walk does not recognise the add head; `count` alone stops it.
    at += 4 + lengths.back();
  }
  return lengths;
}

TEST_F(OpsTest, HeadsSitAtTheirOffsetsAndTheSizeFieldIsTheFileLength) {
  const std::string name = "report.txt";  // L = 10
  write_file(path(name), testing::random_bytes(2 * 16384 + 500, 4));
  Harness h;
  const auto o = encode(h, path(name), path("c.orv"), "user", "secret", "", "about it");
  ASSERT_EQ(o.retf, 0);
  const std::string c = read_file(path("c.orv"));
  const std::size_t L = name.size();
  EXPECT_EQ(static_cast<unsigned char>(c[81]), L);           // file head
  EXPECT_EQ(field(c, 81 + 3 + 2 * L, 4), 2u * 16384 + 500);  // plain size
  EXPECT_EQ(field(c, 88 + 2 * L + 4, 2), 3u);                // main head count
  const auto lengths = pack_lengths(c, 94 + 2 * L, 3);
  // With L = 10 this is 81 + 27 + 6 + 12 + 8 = 134 bytes: what precedes the file head, the file
  // head, the main head, the add head and the description "about it".
  std::size_t expected = 81 + (7 + 2 * L) + 6 + 12 + 8;
  std::uint32_t pool = 0;
  for (auto p : lengths) {
    expected += 4 + p;
    pool += p;
  }
  EXPECT_EQ(c.size(), expected);
  EXPECT_EQ(field(c, c.size() - 12 - 8, 4), c.size());  // add head size field
  EXPECT_EQ(field(c, 88 + 2 * L, 4), pool);             // corrected pool size
  // Without this, a pool field left at zero would match packs that hold no data.
  EXPECT_NE(pool, 0u);
}

TEST_F(OpsTest, EqualBytesCodeToThe195BytePack) {
  write_file(path("a.bin"), std::string(16384, 'q'));
  Harness h;
  ASSERT_EQ(encode(h, path("a.bin"), path("c.orv")).retf, 0);
  const std::string c = read_file(path("c.orv"));
  // The name has 5 characters, so the first pack head is at 104 and the file takes 104 + 4 + 195 +
  // 12 + 5 = 320 bytes, the last 5 for the default description.
  const std::size_t first = 94 + 2 * 5;
  EXPECT_EQ(field(c, 88 + 10, 4), 195u);  // pool
  EXPECT_EQ(field(c, 88 + 10 + 4, 2), 1u);
  EXPECT_EQ(field(c, first, 2), 195u);
  // The stored CRC is that of the 16384 plain bytes, not of the 195 coded ones.
  EXPECT_EQ(field(c, first + 2, 2), static_cast<std::uint32_t>(crc(std::string(16384, 'q'), 0)));
  EXPECT_EQ(c.size(), first + 4 + 195 + 12 + 5);
}

// The bytes from the first pack head to the add head.
std::string pack_region(const std::string& c, std::size_t name_length, std::size_t description) {
  const std::size_t first = 94 + 2 * name_length;
  return c.substr(first, c.size() - first - 12 - description);
}

TEST_F(OpsTest, SameSuppliedCodeGivesTheSamePackData) {
  write_file(path("p.bin"), testing::random_bytes(40000, 8));
  Harness first;
  ASSERT_EQ(encode(first, path("p.bin"), path("one.orv")).retf, 0);
  // The second run reuses this code but changes the draws, the clock and the letter case of the
  // password; none of these may reach the pack data.
  const std::string code = last_vlsi_;
  Harness second;
  second.random = ScriptedRandom({0.9, 0.2});  // other draws for the name
  second.clock.set("01-02-2025", "23:59:58");  // another moment
  ASSERT_EQ(encode(second, path("p.bin"), path("two.orv"), "user", "SeCrEt", code).retf, 0);
  const std::string one = read_file(path("one.orv"));
  const std::string two = read_file(path("two.orv"));
  ASSERT_EQ(one.size(), two.size());
  EXPECT_EQ(pack_region(one, 5, 5), pack_region(two, 5, 5));
  EXPECT_NE(one.substr(84, 10), two.substr(84, 10));                          // coded name
  // The add head starts 12 + 5 = 17 bytes before the end with its 4-byte size field, which puts
  // date and time 13 bytes before the end.
  EXPECT_NE(one.substr(one.size() - 13, 4), two.substr(two.size() - 13, 4));  // date and time
}

TEST_F(OpsTest, NewCodesWithOtherRandGiveOtherPackData) {
  write_file(path("p.bin"), testing::random_bytes(40000, 8));
  Harness first;
  // Neither run is given a code, so each makes its own from its scripted draws.
  first.random = ScriptedRandom({0.1});
  ASSERT_EQ(encode(first, path("p.bin"), path("one.orv")).retf, 0);
  Harness second;
  second.random = ScriptedRandom({0.7});
  ASSERT_EQ(encode(second, path("p.bin"), path("two.orv")).retf, 0);
  EXPECT_NE(pack_region(read_file(path("one.orv")), 5, 5),
            pack_region(read_file(path("two.orv")), 5, 5));
}

TEST_F(OpsTest, ProgressShowsThePackAboutToBeCoded) {
  // One byte past two full packs makes a third pack. Percentages are cut, not rounded: 200 / 3
  // shows as 66.
  write_file(path("p.bin"), std::string(2 * 16384 + 1, 'z'));
  Harness h;
  h.screen.print_line("earlier output");
  ASSERT_EQ(encode(h, path("p.bin"), path("c.orv")).retf, 0);
  EXPECT_EQ(h.screen.row_text(2),
            "Encoding file `" + path("p.bin") + "` to `" + path("c.orv") + "`");
  // The earlier line takes row 1 and the message row 2, so the bar is on row 3 and its text on row
  // 4.
  const int bar_row = 3;
  EXPECT_EQ(h.screen.row_text(bar_row), std::string(80, ProgressBar::full_block));
  EXPECT_EQ(h.screen.fg(bar_row, 1), 11);
  EXPECT_EQ(h.screen.bg(bar_row, 80), 1);
  EXPECT_EQ(h.screen.row_text(bar_row + 1), "Complete 100% / 3 pack of 3");
  EXPECT_EQ(h.screen.fg(bar_row + 1, 1), 7);
  EXPECT_EQ(h.screen.bg(bar_row + 1, 1), 0);
  // The screen rows show the final state; the transcript still has the progress lines that were
  // overwritten.
  std::vector<std::string> progress;
  for (const auto& line : h.screen.transcript()) {
    const auto at = line.find("Complete");
    if (at != std::string::npos) progress.push_back(line.substr(at));
  }
  EXPECT_EQ(progress,
            (std::vector<std::string>{"Complete 33% / 1 pack of 3", "Complete 66% / 2 pack of 3",
                                      "Complete 100% / 3 pack of 3"}));
}

TEST_F(OpsTest, OnePackShowsOneProgressLine) {
  write_file(path("p.bin"), std::string(16384, 'z'));
  Harness h;
  ASSERT_EQ(encode(h, path("p.bin"), path("c.orv")).retf, 0);
  Harness d;
  std::string out = path("back.bin");
  ASSERT_EQ(decode(d, path("c.orv"), out, last_vlsi_).retf, 0);
  for (const auto* screen : {&h.screen, &d.screen}) {
    // Each match adds 1, so a progress line drawn twice for the single pack fails as well as a
    // missing one.
    int lines = 0;
    for (const auto& line : screen->transcript())
      lines += line.ends_with("Complete 100% / 1 pack of 1");
    EXPECT_EQ(lines, 1);
  }
}

}  // namespace
}  // namespace orv
