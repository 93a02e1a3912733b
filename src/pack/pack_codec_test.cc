#include "pack/pack_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codec/codec_testing.h"
#include "codec/crc16.h"
#include "codec/rle.h"
#include "codec/tcd05_testing.h"
#include "format/heads.h"

namespace orv {
namespace {

// A pack's data as the per-byte cipher makes it from the coded plain bytes.
std::string reference_pack_data(std::string_view plain, std::int64_t key) {
  std::string coded(rle_coded_bound(plain.size()), '\0');
  coded.resize(RleCompressor::compress_pack(plain, coded.data()));
  Tcd05 c;
  c.tcd05("init", key);
  return c.tcd05(coded, 0);
}

// A run builds only the keystream its packs can use; a pack longer than that (a coded
// bound past it on encode, stored data past it on decode) takes the block cipher. Either
// way the pack is the one the per-byte cipher makes, and decodes back, with the coded
// bytes left as they were when the room is too small.
TEST(PackCodec, KeystreamOfAnyLengthCodesAsThePerByteCipher) {
  const std::vector<std::string> plains = {
      testing::random_bytes(1, 1),
      testing::random_bytes(700, 2),
      testing::random_runs(1024, 3, testing::hex("FE 00 41"), 40),
      testing::random_runs(5000, 4, testing::hex("FE 41"), 3),
      testing::random_bytes(static_cast<std::size_t>(pack_plain_size), 5),
      std::string(static_cast<std::size_t>(pack_plain_size), '\xFE'),  // coded: twice the plain
  };
  for (const std::int64_t key : {0x0142, 0xFFFF}) {
    for (const std::string& plain : plains) {
      const std::string expected = reference_pack_data(plain, key);
      const std::size_t fitted = longest_encoded_pack(static_cast<std::int64_t>(plain.size()));
      for (const std::size_t longest : {std::size_t{0}, std::size_t{64}, expected.size() - 1,
                                        expected.size(), fitted, Tcd05Keystream::max_length}) {
        const PackCodec codec(key, longest);
        std::string out(pack_coded_room(plain.size()), '\x55');
        std::uint32_t sizepack = 0;
        std::uint16_t crcpack = 0;
        out.resize(codec.encode(plain, out.data(), sizepack, crcpack));
        const std::string where =
            std::to_string(plain.size()) + " bytes, keystream " + std::to_string(longest);
        ASSERT_EQ(out.substr(packhead_size), expected) << where;
        ASSERT_EQ(sizepack, expected.size()) << where;
        ASSERT_EQ(crcpack, crc16_block(plain, 0)) << where;

        std::string coded = expected;
        std::string back(plain.size(), '\0');
        std::size_t written = 0;
        std::uint16_t crc = 0;
        ASSERT_FALSE(
            codec.decode(coded.data(), coded.size(), back.data(), plain.size() - 1, written, crc))
            << where;
        ASSERT_EQ(coded, expected) << where;
        ASSERT_TRUE(
            codec.decode(coded.data(), coded.size(), back.data(), back.size(), written, crc))
            << where;
        ASSERT_EQ(back.substr(0, written), plain) << where;
        ASSERT_EQ(crc, crcpack) << where;
      }
    }
  }
}

}  // namespace
}  // namespace orv
