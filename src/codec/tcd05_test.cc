/*
 * Holds the block cipher and the precomputed keystream to the per-byte cipher, which is itself
 * first pinned to bytes worked out by hand. Since output is keystream minus input, zero bytes
 * expose the keystream, and keystream() relies on that. Many keys sit around the replacement of
 * states below 256, the point where a closed form could part from the stepwise one. Lengths are
 * chosen on both sides of block and buffer limits for the same reason.
 */
#include "codec/tcd05.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/codec_testing.h"
#include "codec/tcd05_testing.h"

namespace orv {
namespace {

using testing::hex;

// The init call restarts the stream, so the result does not depend on what `c` enciphered before.
std::string cipher_per_byte(Tcd05& c, std::string_view data, std::int64_t key) {
  c.tcd05("init", key);
  std::string out;
  for (std::size_t i = 0; i < data.size(); ++i) out += c.tcd05(data.substr(i, 1), key);
  return out;
}

std::string cipher_per_byte(std::string_view data, std::int64_t key) {
  Tcd05 c;
  return cipher_per_byte(c, data, key);
}

std::string cipher_block(std::string_view data, std::int64_t key) {
  std::string out(data);
  Tcd05{}.cipher_block(key, out.data(), out.size());
  return out;
}

// Keystream bytes: what enciphering zero bytes yields.
std::string keystream(std::int64_t key, std::size_t n) {
  return cipher_per_byte(std::string(n, '\0'), key);
}

TEST(Tcd05, InitInAnyCaseRestartsTheStream) {
  for (const char* word : {"init", "INIT", "Init", "iNiT"}) {
    Tcd05 c;
    EXPECT_EQ(c.tcd05(word, 0x1234), "TCD05 initialized...") << word;
    // 0x1234 XOR 1 = 0x1235, whose low byte is 35. The key 0 passed here has no effect, because
    // the key is read only at init.
    EXPECT_EQ(c.tcd05(hex("00"), 0), hex("35")) << "first byte is key XOR 1 after " << word;
    c.tcd05(word, 0x1234);
    EXPECT_EQ(c.tcd05(hex("00"), 0), hex("35")) << "a second init starts over";
  }
  Tcd05 c;
  // With the trailing space the word is taken as five data bytes and enciphered.
  EXPECT_NE(c.tcd05("init ", 0x1234), "TCD05 initialized...") << "only the exact word initialises";
}

TEST(Tcd05, EmptyInputLeavesTheStreamAlone) {
  Tcd05 c;
  c.tcd05("init", 0x4321);
  std::string out;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(c.tcd05("", 0x4321), "");
    out += c.tcd05(hex("00"), 0x4321);
  }
  EXPECT_EQ(out, keystream(0x4321, 5));
}

TEST(Tcd05, KeystreamFollowsTheCounter) {
  // Key 0x1234: states key^1, ^2, ^3, ^4, ^5 = 0x1235, 0x1237, 0x1234, 0x1230, 0x1235.
  EXPECT_EQ(keystream(0x1234, 5), hex("35 37 34 30 35"));
  // Each keystream byte less 1: 35 gives 34, and 30 borrows to 2F.
  EXPECT_EQ(cipher_per_byte(std::string(5, '\x01'), 0x1234), hex("34 36 33 2F 34"));
  // 35 − 36 and 37 − 38 are both −1, which wraps to FF.
  EXPECT_EQ(cipher_per_byte(hex("36 38"), 0x1234), hex("FF FF"));
}

TEST(Tcd05, LowStatesAreReplacedByTheDefault) {
  // A key below 256 starts from crc_default: 0xBB3D ^ 1 = 0xBB3C.
  for (const std::int64_t low_key : {0, 1, 255, 65536 + 7}) {
    EXPECT_EQ(keystream(low_key, 3), keystream(crc_default, 3)) << low_key;
  }
  EXPECT_EQ(keystream(0, 2), hex("3C 3E"));
  // 256 is the smallest state that is kept: its first byte comes from 0x0100 XOR 1 and is 01, not
  // 3C.
  EXPECT_NE(keystream(256, 1), keystream(crc_default, 1));
  // From 0x0142 the high byte stays 01 until byte 256 clears it: that state becomes
  // crc_default, and byte 257 is 0xBB3D ^ 257 = 0xBA3C.
  const std::string ks = keystream(0x0142, 257);
  EXPECT_EQ(static_cast<unsigned char>(ks[254]), 0x42);  // 1 ^ 2 ^ ... ^ 255 = 0
  EXPECT_EQ(static_cast<unsigned char>(ks[255]), 0x3D);
  EXPECT_EQ(static_cast<unsigned char>(ks[256]), 0x3C);
}

TEST(Tcd05, KeysAgreeingInTheirLow16BitsGiveTheSameStream) {
  // 65633 is 65536 + 97, so that pair also starts from crc_default; −1 has all low bits set and
  // equals 0xFFFF. The 300 bytes compared below run past byte 256, the first place where a running
  // state can drop below 256.
  const std::pair<std::int64_t, std::int64_t> same[] = {
      {0x1234, 0x1234 + 65536},
      {0xFFFF, -1},
      {65633, 97},
      {0xABCD, 0xABCD + 7 * 65536},
  };
  for (const auto& [a, b] : same)
    EXPECT_EQ(keystream(a, 300), keystream(b, 300)) << a << " vs " << b;
}

TEST(Tcd05, IsItsOwnInverseAndTheBlockFormMatches) {
  // The keys cover starts below, at and above the limit of 256, a replacement in mid-stream
  // (0x0142), a negative key and one wider than 16 bits.
  const std::int64_t keys[] = {0, 5, 255, 256, 0x0142, 0x1234, 0xFFFF, 65633, -1, 0xFF00, 0x8000};
  for (const testing::Sample& s : testing::property_samples()) {
    for (const std::int64_t key : keys) {
      const std::string enciphered = cipher_per_byte(s.data, key);
      ASSERT_EQ(enciphered.size(), s.data.size());
      ASSERT_EQ(cipher_per_byte(enciphered, key), s.data) << s.name << " key " << key;
      ASSERT_EQ(cipher_block(s.data, key), enciphered) << s.name << " key " << key;
      ASSERT_EQ(cipher_block(enciphered, key), s.data) << s.name << " key " << key;
    }
  }
}

TEST(Tcd05, BlockFormMatchesOverLongStreamsAndEveryKeyBelow4096) {
  const std::string data =
      testing::random_bytes(140000, 9);  // past two wraps of the 16-bit counter
  for (const std::int64_t key : {0x0142, 0x9999, 0xFFFF}) {
    EXPECT_EQ(cipher_block(data, key), cipher_per_byte(data, key)) << key;
  }
  const std::string pack = testing::random_bytes(700, 10);
  // 700 bytes make ten full chunks of 64 and a tail of 60, so both ways through the block form
  // run. Keys 0x0100 to 0x01FF fall below 256 at byte 256, the last of the fourth chunk, which
  // must then be redone stepwise.
  for (std::int64_t key = 0; key < 4096; ++key) {
    ASSERT_EQ(cipher_block(pack, key), cipher_per_byte(pack, key)) << key;
  }
}

std::string keystream_applied(std::string_view data, std::int64_t key) {
  std::string out(data);
  Tcd05Keystream(key).apply(out.data(), out.size());
  return out;
}

TEST(Tcd05, KeystreamOfAnOperationMatchesEveryPackLength) {
  const std::string longest = testing::random_bytes(Tcd05Keystream::max_length, 11);
  for (const std::int64_t key : {0, 5, 255, 256, 0x0142, 0xFF00, 0xFFFF, 65633}) {
    const Tcd05Keystream ks(key);
    ASSERT_EQ(keystream_applied(longest, key), cipher_per_byte(longest, key)) << key;
    // Lengths around 8 and 16 separate the bytewise tail from the block loop of apply(), alone and
    // combined.
    for (const std::size_t n : {0, 1, 7, 8, 9, 15, 16, 17, 195, 16384, 28672}) {
      std::string pack = longest.substr(0, n);
      ks.apply(pack.data(), pack.size());
      ASSERT_EQ(pack, cipher_per_byte(longest.substr(0, n), key)) << key << " length " << n;
    }
  }
  for (const testing::Sample& s : testing::property_samples()) {
    ASSERT_EQ(keystream_applied(s.data, 0x9876), cipher_per_byte(s.data, 0x9876)) << s.name;
  }
  // One hundred bytes more than the keystream can hold, so apply() has to take the slower form,
  // and the 16-bit counter wraps on the way.
  const std::string beyond = testing::random_bytes(Tcd05Keystream::max_length + 100, 12);
  EXPECT_EQ(keystream_applied(beyond, 0x0142), cipher_per_byte(beyond, 0x0142));
  // Every data byte value against many keystream bytes, so no borrow leaks between bytes.
  std::string all;
  // 256 values times 255 copies is 65280 bytes, still within max_length, so the stored keystream
  // is used and not the fallback.
  for (int d = 0; d < 256; ++d) all += std::string(255, static_cast<char>(d));
  for (const std::int64_t key : {0x1234, 0x00FF}) {
    ASSERT_EQ(keystream_applied(all, key), cipher_per_byte(all, key)) << key;
  }
}

// A keystream of the first `length` bytes: within it the bytes are the stream's, past it
// apply() still gives what the per-byte cipher gives.
TEST(Tcd05, ShortKeystreamMatchesWithinAndBeyondItsLength) {
  const std::string data = testing::random_bytes(3000, 13);
  // 63, 64 and 65 lie around the chunk size of the block form that fills the keystream; with
  // length 0, any data at all takes the fallback.
  for (const std::size_t length : {0, 1, 63, 64, 65, 1000, 2048}) {
    for (const std::int64_t key : {0x0142, 0xFF00}) {
      const Tcd05Keystream ks(key, length);
      ASSERT_EQ(ks.length(), length);
      ASSERT_EQ(std::string(reinterpret_cast<const char*>(ks.bytes()), length),
                keystream(key, length))
          << length;
      // `length` is the last size served from the stored bytes and length + 1 the first that is
      // not. The largest, 2148, stays within the 3000 bytes of data.
      for (const std::size_t n : {std::size_t{0}, length, length + 1, length + 100}) {
        std::string pack = data.substr(0, n);
        ks.apply(pack.data(), pack.size());
        ASSERT_EQ(pack, cipher_per_byte(data.substr(0, n), key))
            << "keystream " << length << ", data " << n;
      }
    }
  }
  // A longer request is cut to the maximum, not refused.
  EXPECT_EQ(Tcd05Keystream(0x0142, Tcd05Keystream::max_length + 1).length(),
            Tcd05Keystream::max_length);
}

TEST(Tcd05, BlockFormLeavesTheByteStreamAlone) {
  Tcd05 c;
  c.tcd05("init", 0x2222);
  // Two bytes in one call advance the stream twice, leaving the third keystream byte for the check
  // at the end.
  const std::string first = c.tcd05(hex("00 00"), 0);
  std::string other = hex("10 20 30");
  c.cipher_block(0x7777, other.data(), other.size());
  // Had cipher_block() touched the object's state or counter, this third byte would no longer
  // continue the stream of key 0x2222.
  EXPECT_EQ(first + c.tcd05(hex("00"), 0), keystream(0x2222, 3));
}

}  // namespace
}  // namespace orv
