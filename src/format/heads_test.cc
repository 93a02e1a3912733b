/*
 * Checks the layout of the heads byte by byte, then that the readers return what the writers
 * stored, and last how damage is reported. sample_container() builds a small two-pack container,
 * which the round trip, the damaged name and the truncation test share. Outputs are often preset
 * to other values, so a reader that left them untouched would be noticed.
 */
#include "format/heads.h"

#include <gtest/gtest.h>

#include <string>

#include "codec/checksum.h"
#include "codec/random_source_testing.h"
#include "text/product.h"

namespace orv {
namespace {

std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

TEST(Heads, PackCountCoversTheFileInPacksOf16384) {
  // 3 * 16384 + 1 fills three packs and starts a fourth. The last row shows that pack_count() does
  // not apply the 16-bit limit of the count field: one byte too many gives 65536.
  const std::pair<std::int64_t, std::int64_t> cases[] = {
      {0, 0},
      {1, 1},
      {16383, 1},
      {16384, 1},
      {16385, 2},
      {32768, 2},
      {3 * 16384 + 1, 4},
      {max_plain_size, 65535},
      {max_plain_size + 1, 65536},
  };
  for (const auto& [size, count] : cases) EXPECT_EQ(pack_count(size), count) << size;
}

TEST(Heads, MarkHeadOfTheBannerPutsTheFileHeadAtOffset81) {
  std::string out;
  save_markhead(out, product_banner, "3.00");
  // One length byte, 76 signature bytes and a 4-byte version record make 81. The offsets in the
  // tests below build on this number.
  ASSERT_EQ(out.size(), 81u);
  EXPECT_EQ(static_cast<unsigned char>(out[0]), 76);
  EXPECT_EQ(out.substr(1, 76), product_banner);
  EXPECT_EQ(out.substr(77), bytes({0x00, 0x00, 0x03, 0x00}));
}

TEST(Heads, FileHeadStoresOnlyTheBaseName) {
  // The name coding takes a random source, so both heads get the same draws; otherwise they could
  // differ although the stored name is the same.
  ScriptedRandom draws_a({0.0});
  ScriptedRandom draws_b({0.0});
  std::string a;
  std::string b;
  save_filehead(a, "C:\\DIR\\A.TXT", 1234, draws_a);
  save_filehead(b, "dir/A.TXT", 1234, draws_b);
  EXPECT_EQ(a, b);
  // 1 length byte, 2 checksum bytes, 2 * 5 coded name bytes and 4 size bytes. The size therefore
  // starts at 13, and 1234 is 0x04D2, stored as D2 04.
  ASSERT_EQ(a.size(), 17u);
  EXPECT_EQ(static_cast<unsigned char>(a[0]), 5);
  const auto sum = static_cast<int>(checksum("A.TXT", 0, 16));
  EXPECT_EQ(a.substr(1, 2), bytes({sum & 0xFF, sum >> 8}));
  EXPECT_EQ(a.substr(13), bytes({0xD2, 0x04, 0x00, 0x00}));
}

TEST(Heads, AddHeadPacksDateAndTimeHighByteFirst) {
  std::string out;
  save_addhead(out, 0x01020304, "12-31-2005", "23:59:58", "");
  ASSERT_EQ(out.size(), 12u);
  EXPECT_EQ(out, bytes({0x04, 0x03, 0x02, 0x01, 0x33, 0x9F, 0xBF, 0x7D, 0, 0, 0, 0}));
  StringSource in(out);
  std::uint32_t size = 0;
  std::string date;
  std::string time;
  // Preset to show that a stored description of length 0 replaces old text.
  std::string description = "old";
  ASSERT_TRUE(load_addhead(in, size, date, time, description));
  EXPECT_EQ(size, 0x01020304u);
  EXPECT_EQ(date, "31.12.2005");
  EXPECT_EQ(time, "23:59:58");
  EXPECT_EQ(description, "");
}

// A container's heads with two packs of fake data, as encode lays them out.
std::string sample_container(std::string_view description) {
  ScriptedRandom rnd({0.3, 0.9, 0.5});
  std::string c;
  save_markhead(c, product_banner, "3.00");
  save_filehead(c, "/tmp/report.txt", 20000, rnd);
  save_mainhead(c, 10, 2);
  save_packhead(c, 7, 0xBEEF);
  c += "packone";
  save_packhead(c, 3, 0x1234);
  c += "two";
  // The stored container size includes the add head itself: the bytes so far, its 12 fixed bytes
  // and the description. It is worked out before the call appends anything.
  save_addhead(c, static_cast<std::uint32_t>(c.size() + 12 + description.size()), "02-29-2000",
               "10:26:07", description);
  return c;
}

TEST(Heads, ReadersReturnWhatTheWritersStored) {
  const std::string c = sample_container("first draft");
  StringSource in(c);
  std::string version;
  ASSERT_TRUE(load_markhead(in, version));
  EXPECT_EQ(version, "3.00");
  std::string name;
  std::uint32_t size = 0;
  ASSERT_TRUE(load_filehead(in, name, size));
  EXPECT_EQ(name, "report.txt");
  EXPECT_EQ(size, 20000u);
  // The file head takes 7 fixed bytes and two for each of the 10 characters of "report.txt".
  EXPECT_EQ(in.position(), 81u + 7 + 2 * 10);
  std::uint32_t pool = 0;
  std::uint32_t count = 0;
  ASSERT_TRUE(load_mainhead(in, pool, count));
  EXPECT_EQ(pool, 10u);
  EXPECT_EQ(count, 2u);
  // 94 is 81 + 7 + 6, the last being the main head.
  EXPECT_EQ(in.position(), 94u + 2 * 10);
  std::uint32_t sizepack = 0;
  std::uint32_t crcpack = 0;
  std::string data;
  ASSERT_TRUE(load_packhead(in, sizepack, crcpack));
  EXPECT_EQ(sizepack, 7u);
  EXPECT_EQ(crcpack, 0xBEEFu);
  // The pack's data must be read here, or the next head would be parsed from "packone".
  ASSERT_TRUE(in.read(sizepack, data));
  EXPECT_EQ(data, "packone");
  ASSERT_TRUE(load_packhead(in, sizepack, crcpack));
  ASSERT_TRUE(in.read(sizepack, data));
  EXPECT_EQ(data, "two");
  std::uint32_t sizereal = 0;
  std::string date;
  std::string time;
  std::string description;
  ASSERT_TRUE(load_addhead(in, sizereal, date, time, description));
  EXPECT_EQ(sizereal, c.size());
  EXPECT_EQ(date, "29.02.2000");
  // The odd second of 10:26:07 was lost in packing.
  EXPECT_EQ(time, "10:26:06");
  EXPECT_EQ(description, "first draft");
  EXPECT_EQ(in.position(), c.size());
}

TEST(Heads, DamagedNameChecksumAddsSixteenAndYieldsNothing) {
  std::string c = sample_container("");
  // The file head starts at 81, and its length byte and checksum take 3 bytes, so this flips one
  // bit of the coded name and leaves the lengths intact.
  c[81 + 3] = static_cast<char>(c[81 + 3] ^ 0x01);  // first coded name byte
  StringSource in(c);
  std::string version;
  ASSERT_TRUE(load_markhead(in, version));
  std::string name = "x";
  std::uint32_t size = 7;
  EXPECT_FALSE(load_filehead(in, name, size));
  EXPECT_EQ(name, "");
  EXPECT_EQ(size, 0u);
}

TEST(Heads, MarkHeadAcceptsAnySignature) {
  // The lengths differ too, so the version record is found through the length byte and not at a
  // fixed offset.
  for (std::string_view signature : {std::string_view(""), std::string_view("x"),
                                     std::string_view("another text of any length at all")}) {
    std::string c;
    save_markhead(c, signature, "3.00");
    StringSource in(c);
    std::string version;
    EXPECT_TRUE(load_markhead(in, version));
    EXPECT_EQ(version, "3.00");
  }
}

TEST(Heads, ImplausibleLengthsReadAsDamage) {
  std::string pack;
  // 28673 still fits the 16-bit field, so it is stored unchanged and only the reader's limit can
  // refuse it.
  save_packhead(pack, max_coded_pack + 1, 0);
  StringSource pack_in(pack);
  std::uint32_t sizepack = 0;
  std::uint32_t crcpack = 0;
  EXPECT_FALSE(load_packhead(pack_in, sizepack, crcpack));

  // A description length of 40000 with all its bytes present.
  std::string add = bytes({0, 0, 0, 0, 0x33, 0x9F, 0xBF, 0x7D, 0x40, 0x9C, 0, 0});
  // With the bytes present the read itself could succeed, so the false result must come from the
  // length limit.
  add += std::string(40000, 'd');
  StringSource add_in(add);
  std::uint32_t sizereal = 0;
  std::string date;
  std::string time;
  std::string description;
  EXPECT_FALSE(load_addhead(add_in, sizereal, date, time, description));
  EXPECT_EQ(description, "");
}

TEST(Heads, EveryTruncationOfAContainerIsReportedNotOverrun) {
  const std::string c = sample_container("notes");
  // The full length is left out, since that container reads whole.
  for (std::size_t cut = 0; cut < c.size(); ++cut) {
    StringSource in(std::string_view(c).substr(0, cut));
    std::string version;
    std::string name;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::string data;
    std::string date;
    std::string time;
    std::string description;
    // a is reused and holds the length from the pack head just read when in.read() takes it. The
    // chain stops at the first failure, so no later reader runs on a source that has already
    // ended.
    const bool whole = load_markhead(in, version) && load_filehead(in, name, a) &&
                       load_mainhead(in, a, b) && load_packhead(in, a, b) && in.read(a, data) &&
                       load_packhead(in, a, b) && in.read(a, data) &&
                       load_addhead(in, a, date, time, description);
    EXPECT_FALSE(whole) << "cut at " << cut;
    // The position must stay within the shortened data even where a stored length reaches beyond
    // it.
    EXPECT_LE(in.position(), cut);
  }
}

}  // namespace
}  // namespace orv
