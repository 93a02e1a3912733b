#include "codec/rle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/codec_testing.h"

namespace orv {
namespace {

using testing::hex;

std::string compress_per_byte(std::string_view plain) {
  RleCompressor c;
  std::string out;
  for (std::size_t i = 0; i < plain.size(); ++i) out += c.rlec(plain.substr(i, 1));
  out += c.rlec("");
  EXPECT_TRUE(c.idle());
  return out;
}

std::string expand_per_byte(std::string_view coded) {
  RleExpander e;
  std::string out;
  for (std::size_t i = 0; i < coded.size(); ++i) out += e.rled(coded.substr(i, 1));
  out += e.rled("");
  EXPECT_TRUE(e.idle());
  return out;
}

std::string compress_block(std::string_view plain) {
  RleCompressor c;
  std::string out;
  c.compress_block(plain, out);
  EXPECT_TRUE(c.idle());
  return out;
}

std::string expand_block(std::string_view coded) {
  RleExpander e;
  std::string out;
  e.expand_block(coded, out);
  EXPECT_TRUE(e.idle());
  return out;
}

std::string compress_pack(std::string_view plain) {
  std::string out(rle_coded_bound(plain.size()), '\x55');
  out.resize(RleCompressor::compress_pack(plain, out.data()));
  return out;
}

// The pack form with exactly the room the per-byte expansion needs, and one byte less.
void expect_expand_pack_fits(std::string_view coded, const std::string& expected) {
  std::string out(expected.size(), '\x55');
  std::size_t written = 0;
  ASSERT_TRUE(RleExpander::expand_pack(coded, out.data(), out.size(), written));
  out.resize(written);
  EXPECT_EQ(out, expected);
  if (expected.empty()) return;
  std::string small(expected.size() - 1, '\x55');
  EXPECT_FALSE(RleExpander::expand_pack(coded, small.data(), small.size(), written));
}

struct Pair {
  const char* plain;
  const char* coded;
};

// Plain and coded forms that convert into each other both ways.
const Pair exact_pairs[] = {
    {"", ""},
    {"61", "61"},
    {"61 61", "61 61"},
    {"61 61 61", "61 61 61"},
    {"4*61", "FE 04 61"},
    {"5*00", "FE 05 00"},
    {"255*61", "FE FF 61"},
    {"256*61", "FE FF 61 61"},
    {"257*61", "FE FF 61 61 61"},
    {"510*61", "FE FF 61 FE FF 61"},
    {"FE", "FE 00"},
    {"3*FE", "FE 00 FE 00 FE 00"},
    {"4*FE", "FE 04 FE"},
    {"254*FE", "FE FE FE"},
    {"256*FE", "FE FF FE FE 00"},
    {"61 62 FE 63", "61 62 FE 00 63"},
    {"4*04 FE", "FE 04 04 FE 00"},
    {"3*61 62", "61 61 61 62"},
    {"4*00 4*FE 4*FF", "FE 04 00 FE 04 FE FE 04 FF"},
};

TEST(Rle, CompressesToTheCodedForm) {
  for (const Pair& p : exact_pairs) {
    EXPECT_EQ(compress_per_byte(hex(p.plain)), hex(p.coded)) << p.plain;
    EXPECT_EQ(compress_block(hex(p.plain)), hex(p.coded)) << p.plain;
  }
}

TEST(Rle, ExpandsTheCodedForm) {
  std::vector<Pair> cases(std::begin(exact_pairs), std::end(exact_pairs));
  cases.insert(cases.end(), {
                                {"4*61 62", "FE 04 61 62"},
                                {"FE FE", "FE 00 FE 00"},
                                {"2*61", "FE 02 61"},  // short counts are never made but still read
                                {"254*61", "FE FE 61"},
                                {"255*00 41", "FE FF 00 41"},
                            });
  for (const Pair& p : cases) {
    EXPECT_EQ(expand_per_byte(hex(p.coded)), hex(p.plain)) << p.coded;
    EXPECT_EQ(expand_block(hex(p.coded)), hex(p.plain)) << p.coded;
  }
}

TEST(Rle, DamagedDataNeverFails) {
  const Pair cases[] = {
      {"", "FE"},  // a lone flag at the end is dropped
      {"61", "61 FE"},
      {"", "FE 05"},  // a run token cut off after its count yields nothing
      {"61 62", "61 62 FE 09"},
      {"5*00", "FE 05 00 FE"},
  };
  for (const Pair& p : cases) {
    EXPECT_EQ(expand_per_byte(hex(p.coded)), hex(p.plain)) << p.coded;
    EXPECT_EQ(expand_block(hex(p.coded)), hex(p.plain)) << p.coded;
  }
  for (std::uint32_t seed = 0; seed < 20; ++seed) {
    const std::string garbage = testing::random_runs(3000, seed, hex("FE 00 01 FF"), 3);
    EXPECT_EQ(expand_block(garbage), expand_per_byte(garbage)) << "seed " << seed;
  }
}

TEST(Rle, JoinsOneRun) {
  const Pair cases[] = {
      {"", ""},
      {"61", "61"},
      {"3*61", "61 61 61"},
      {"4*61", "FE 04 61"},
      {"FE", "FE 00"},
      {"2*FE", "FE 00 FE 00"},
      {"255*FE", "FE FF FE"},
      {"256*61", "FE FF 61 61"},
      {"4*61 62", "FE 04 61 62"},  // unequal bytes are coded run by run, as the compressor does
  };
  for (const Pair& p : cases) EXPECT_EQ(rlejoin(hex(p.plain)), hex(p.coded)) << p.plain;
}

TEST(Rle, RoundTripsAndBlockFormsMatch) {
  for (const testing::Sample& s : testing::property_samples()) {
    const std::string coded = compress_per_byte(s.data);
    ASSERT_EQ(compress_block(s.data), coded) << s.name;
    ASSERT_EQ(expand_per_byte(coded), s.data) << s.name;
    ASSERT_EQ(expand_block(coded), s.data) << s.name;
    ASSERT_EQ(rlejoin(s.data), coded) << s.name;
  }
}

TEST(Rle, PackFormsMatchThePerByteCoders) {
  for (const testing::Sample& s : testing::property_samples()) {
    const std::string coded = compress_per_byte(s.data);
    ASSERT_EQ(compress_pack(s.data), coded) << s.name;
    expect_expand_pack_fits(coded, s.data);
  }
  for (std::uint32_t seed = 0; seed < 20; ++seed) {
    const std::string garbage = testing::random_runs(3000, seed, hex("FE 00 01 FF"), 3);
    expect_expand_pack_fits(garbage, expand_per_byte(garbage));
  }
}

// The compressor scans 16 and 64 positions at a time: a token, or a near-token that must
// stay literal, at every offset of a span, across the end of one, and close to the end of
// the data.
TEST(Rle, TokensAndNearTokensAtEveryOffset) {
  const std::string short_field = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string long_field;
  while (long_field.size() < 150) long_field += short_field;
  long_field.resize(150);
  const std::string inserts[] = {hex("FE"),   hex("4*71"), hex("3*71"),     hex("2*71"),
                                 hex("5*FE"), hex("9*00"), hex("2*FE 3*41")};
  for (const std::string& field : {short_field, long_field}) {
    for (const std::string& insert : inserts) {
      for (std::size_t at = 0; at <= field.size(); ++at) {
        for (std::size_t tail = 0; tail <= 12 && at + tail <= field.size(); ++tail) {
          const std::string plain = field.substr(0, at) + insert + field.substr(at, tail);
          ASSERT_EQ(compress_pack(plain), compress_per_byte(plain)) << at << " " << tail;
          ASSERT_EQ(compress_block(plain), compress_per_byte(plain)) << at << " " << tail;
        }
      }
    }
  }
}

// Coding and enciphering in one pass gives the coded bytes with the keystream applied.
TEST(Rle, EncipheredPackFormIsTheCodedFormUnderTheKeystream) {
  std::vector<std::string> plains;
  for (const testing::Sample& s : testing::property_samples()) plains.push_back(s.data);
  for (std::uint32_t seed = 0; seed < 8; ++seed) {
    plains.push_back(testing::random_runs(16384, seed, hex("FE 41 00"), 300));
  }
  plains.push_back(std::string(16384, '\xFE'));  // the longest coded form: twice the plain
  for (const std::string& plain : plains) {
    const std::string ks = testing::random_bytes(rle_coded_bound(plain.size()), 7);
    std::string expected = compress_pack(plain);
    for (std::size_t k = 0; k < expected.size(); ++k) {
      expected[k] = static_cast<char>(static_cast<unsigned char>(ks[k]) -
                                      static_cast<unsigned char>(expected[k]));
    }
    std::string out(rle_coded_bound(plain.size()), '\x55');
    out.resize(RleCompressor::compress_pack_enciphered(
        plain, out.data(), reinterpret_cast<const unsigned char*>(ks.data())));
    ASSERT_EQ(out, expected) << plain.size() << " bytes";
  }
}

// Deciphering while expanding gives what the pack form gives for the deciphered data,
// with the same verdict at exactly the room needed and at one byte less.
TEST(Rle, EncipheredExpansionIsTheExpansionOfTheDecipheredData) {
  std::vector<std::string> coded;
  for (const testing::Sample& s : testing::property_samples())
    coded.push_back(compress_per_byte(s.data));
  for (std::uint32_t seed = 0; seed < 20; ++seed) {
    coded.push_back(
        testing::random_runs(3000 + seed, seed, hex("FE 00 01 FF"), 3));  // damaged tokens
  }
  coded.push_back(hex("61 62 FE"));     // a lone flag at the end
  coded.push_back(hex("61 FE 09"));     // a count without its byte
  coded.push_back(hex("17*61 FE 00"));  // a flag just past the first sixteen bytes
  for (const std::string& plain_coded : coded) {
    const std::string ks = testing::random_bytes(plain_coded.size(), 11);
    std::string enciphered = plain_coded;
    for (std::size_t k = 0; k < enciphered.size(); ++k) {
      enciphered[k] = static_cast<char>(static_cast<unsigned char>(ks[k]) -
                                        static_cast<unsigned char>(enciphered[k]));
    }
    const std::string expected = expand_per_byte(plain_coded);
    const auto* keystream = reinterpret_cast<const unsigned char*>(ks.data());
    std::string out(expected.size(), '\x55');
    std::size_t written = 0;
    ASSERT_TRUE(RleExpander::expand_pack_enciphered(enciphered.data(), enciphered.size(), keystream,
                                                    out.data(), expected.size(), written))
        << plain_coded.size();
    EXPECT_EQ(out.substr(0, written), expected);
    if (expected.empty()) continue;
    EXPECT_FALSE(RleExpander::expand_pack_enciphered(
        enciphered.data(), enciphered.size(), keystream, out.data(), expected.size() - 1, written));
  }
}

TEST(Rle, WorstCaseIsSevenBytesPerFour) {
  std::string worst;
  while (worst.size() < 16384) worst += hex("FE FE FE 41");
  EXPECT_EQ(compress_block(worst).size(), 28672U);
  for (std::uint32_t seed = 0; seed < 8; ++seed) {
    const std::string pack = testing::random_runs(16384, seed, hex("FE 41"), 4);
    EXPECT_LE(compress_block(pack).size(), 28672U) << "seed " << seed;
  }
}

// The block forms must pick up a stream the per-byte calls left open.
TEST(Rle, BlockFormsContinueAnOpenStream) {
  const std::string plain = hex("7*61 62 3*FE 300*63 64 64");
  for (std::size_t cut = 0; cut <= plain.size(); ++cut) {
    RleCompressor c;
    std::string coded;
    for (std::size_t i = 0; i < cut; ++i) coded += c.rlec(plain.substr(i, 1));
    c.compress_block(std::string_view(plain).substr(cut), coded);
    ASSERT_EQ(coded, compress_per_byte(plain)) << "cut " << cut;
  }
  const std::string coded = hex("FE 07 61 62 FE 00 FE 00 FE FF 63 FE 2D 63 FE 05");
  for (std::size_t cut = 0; cut <= coded.size(); ++cut) {
    RleExpander e;
    std::string plain_out;
    for (std::size_t i = 0; i < cut; ++i) plain_out += e.rled(coded.substr(i, 1));
    e.expand_block(std::string_view(coded).substr(cut), plain_out);
    ASSERT_EQ(plain_out, expand_per_byte(coded)) << "cut " << cut;
  }
}

TEST(Rle, EveryStreamEndsIdle) {
  RleCompressor c;
  RleExpander e;
  EXPECT_EQ(c.rlec(""), "");
  EXPECT_EQ(e.rled(""), "");
  EXPECT_EQ(c.rlec("a"), "");
  EXPECT_FALSE(c.idle());
  EXPECT_EQ(c.rlec(""), "a");
  EXPECT_TRUE(c.idle());
  EXPECT_EQ(e.rled(hex("FE")), "");
  EXPECT_EQ(e.rled(hex("09")), "");
  EXPECT_FALSE(e.idle());
  EXPECT_EQ(e.rled(""), "");
  EXPECT_TRUE(e.idle());
  // A fresh stream after the end is not disturbed by the last one.
  EXPECT_EQ(e.rled("x"), "");
  EXPECT_EQ(e.rled(""), "x");
}

}  // namespace
}  // namespace orv
