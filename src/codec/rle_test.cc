#include "codec/rle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "codec/codec_testing.h"
#include "codec/rle_paths.h"
#include "codec/rle_testing.h"

namespace orv {
namespace {

using testing::hex;

std::string compress_per_byte(std::string_view plain) {
  RleByteCompressor c;
  std::string out;
  for (std::size_t i = 0; i < plain.size(); ++i) out += c.rlec(plain.substr(i, 1));
  out += c.rlec("");
  EXPECT_TRUE(c.idle());
  return out;
}

std::string expand_per_byte(std::string_view coded) {
  RleByteExpander e;
  std::string out;
  for (std::size_t i = 0; i < coded.size(); ++i) out += e.rled(coded.substr(i, 1));
  out += e.rled("");
  EXPECT_TRUE(e.idle());
  return out;
}

std::string compress_block(std::string_view plain) {
  RleByteCompressor c;
  std::string out;
  c.compress_block(plain, out);
  EXPECT_TRUE(c.idle());
  return out;
}

std::string expand_block(std::string_view coded) {
  std::string out = "kept";
  RleExpander::expand_block(coded, out);
  EXPECT_EQ(out.substr(0, 4), "kept");
  return out.substr(4);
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

// The scans behind the pack forms: the wide ones (AVX-512BW, AVX2) where this processor
// has them, SSE2 where compiled in, and the portable words every other processor takes;
// each that runs here is held to the per-byte coders, and the one the pack forms take.
struct ScanPath {
  const char* name;
  std::size_t (*code)(const unsigned char*, std::size_t, unsigned char*, const unsigned char*);
  bool (*expand)(const unsigned char*, std::size_t, const unsigned char*, unsigned char*,
                 std::size_t, std::size_t&);
};

const std::vector<ScanPath>& scan_paths() {
  static const std::vector<ScanPath> paths = [] {
    std::vector<ScanPath> p;
    if (rle_avx512_available()) p.push_back({"avx512", rle_code_avx512, rle_expand_avx512});
    if (rle_avx2_available()) p.push_back({"avx2", rle_code_avx2, rle_expand_avx2});
    p.push_back({"vector", rle_code_vector, rle_expand_vector});
    p.push_back({"portable", rle_code_portable, rle_expand_portable});
    p.push_back({"fastest", rle_code_fastest, rle_expand_fastest});
    return p;
  }();
  return paths;
}

// Bytes in a heap block of exactly their size, so that the sanitizers see any access past
// it (a std::string may hold spare capacity).
std::unique_ptr<unsigned char[]> exact_copy(std::string_view bytes) {
  auto block = std::make_unique<unsigned char[]>(bytes.size() + (bytes.empty() ? 1 : 0));
  std::memcpy(block.get(), bytes.data(), bytes.size());
  return block;
}

std::string encipher(std::string_view bytes, std::string_view keystream) {
  std::string out(bytes);
  for (std::size_t k = 0; k < out.size(); ++k) {
    out[k] = static_cast<char>(static_cast<unsigned char>(keystream[k]) -
                               static_cast<unsigned char>(out[k]));
  }
  return out;
}

// Holds a path's coder, with and without the cipher, to the per-byte compressor, in
// buffers of exactly the room it is given.
void expect_path_codes(const ScanPath& path, std::string_view plain, const std::string& label) {
  const std::string expected = compress_per_byte(plain);
  const std::size_t room = rle_coded_bound(plain.size());
  const std::string ks = testing::random_bytes(room, 7);
  const auto in = exact_copy(plain);
  const auto keystream = exact_copy(ks);
  for (const bool cipher : {false, true}) {
    const auto out = exact_copy(std::string(room, '\x55'));
    const std::size_t n =
        path.code(in.get(), plain.size(), out.get(), cipher ? keystream.get() : nullptr);
    const std::string got(reinterpret_cast<const char*>(out.get()), n);
    ASSERT_EQ(got, cipher ? encipher(expected, ks) : expected)
        << path.name << (cipher ? " enciphered " : " ") << label;
  }
}

// Holds a path's expander, with and without the cipher, to the per-byte expander: the
// same bytes in exactly the room needed, and a refusal with one byte less.
void expect_path_expands(const ScanPath& path, std::string_view coded, const std::string& label) {
  const std::string expected = expand_per_byte(coded);
  const std::string ks = testing::random_bytes(coded.size(), 11);
  const auto keystream = exact_copy(ks);
  for (const bool cipher : {false, true}) {
    const auto in = exact_copy(cipher ? encipher(coded, ks) : std::string(coded));
    const unsigned char* k = cipher ? keystream.get() : nullptr;
    const auto out = exact_copy(std::string(expected.size(), '\x55'));
    std::size_t written = 0;
    ASSERT_TRUE(path.expand(in.get(), coded.size(), k, out.get(), expected.size(), written))
        << path.name << " " << label;
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(out.get()), written), expected)
        << path.name << (cipher ? " enciphered " : " ") << label;
    if (expected.empty()) continue;
    const auto small = exact_copy(std::string(expected.size() - 1, '\x55'));
    ASSERT_FALSE(path.expand(in.get(), coded.size(), k, small.get(), expected.size() - 1, written))
        << path.name << " one byte short " << label;
  }
}

TEST(RleScanPaths, MatchThePerByteCodersOnEverySample) {
  for (const ScanPath& path : scan_paths()) {
    for (const testing::Sample& s : testing::property_samples()) {
      expect_path_codes(path, s.data, s.name);
      expect_path_expands(path, compress_per_byte(s.data), s.name);
    }
    for (std::uint32_t seed = 0; seed < 20; ++seed) {
      const std::string garbage = testing::random_runs(3000 + seed, seed, hex("FE 00 01 FF"), 3);
      expect_path_expands(path, garbage, "damaged, seed " + std::to_string(seed));
    }
  }
}

// The scans read 64 positions a mask and 16 bytes a vector, switch to exact steps in the
// last bytes of the data and of the room, and read most run lengths off the mask: a run
// or a flag at and across each of those edges, runs at the lengths that change their
// coding, and literal spans reaching the end of a pack.
TEST(RleScanPaths, EdgesOfSpansRunsAndPacks) {
  struct Edge {
    const char* what;
    std::vector<std::size_t> offsets;  // where the run starts in a field of unequal bytes
    std::vector<std::size_t> lengths;  // of the run
    std::size_t field;                 // bytes in all
  };
  const Edge edges[] = {
      {"runs across vectors and masks",
       {0, 1, 13, 15, 16, 17, 31, 32, 47, 60, 61, 62, 63, 64, 65},
       {1, 2, 3, 4, 5, 17, 60, 64, 65, 130},
       300},
      {"runs of the lengths that change their coding",
       {5, 70},
       {3, 4, 254, 255, 256, 259, 510, 511},
       900},
      {"runs and flags near the end of the data",
       {0, 10, 50, 100, 120, 150, 180, 190, 191, 192, 193},
       {1, 2, 3, 4, 7, 64},
       200},
      {"runs near the end of a pack",
       {16384 - 300, 16384 - 200, 16384 - 66, 16384 - 5, 16384 - 1},
       {1, 4, 5, 66, 255},
       16384},
  };
  std::string field_bytes;
  for (std::size_t k = 0; field_bytes.size() < 20000; ++k)
    field_bytes += static_cast<char>(k % 251 == rle_flag ? 0x41 : k % 251);
  for (const ScanPath& path : scan_paths()) {
    for (const Edge& e : edges) {
      for (const std::size_t at : e.offsets) {
        for (const std::size_t len : e.lengths) {
          for (const char c : hex("61 FE 00")) {
            std::string plain = field_bytes.substr(0, e.field);
            if (at >= plain.size()) continue;
            plain.replace(at, std::min(len, plain.size() - at), std::min(len, plain.size() - at),
                          c);
            const std::string label = std::string(e.what) + ": " + std::to_string(len) + " x" +
                                      std::to_string(static_cast<unsigned char>(c)) + " at " +
                                      std::to_string(at);
            expect_path_codes(path, plain, label);
            expect_path_expands(path, compress_per_byte(plain), label);
          }
        }
      }
    }
    // Whole packs: the longest coded form (only flags), the worst growth for four bytes,
    // runs of the longest count, and data without tokens.
    std::string worst;
    while (worst.size() < 16384) worst += hex("FE FE FE 41");
    for (const std::string& pack : {std::string(16384, '\xFE'), worst, std::string(16384, '\0'),
                                    testing::random_bytes(16384, 3)}) {
      expect_path_codes(path, pack, "full pack");
      expect_path_expands(path, compress_per_byte(pack), "full pack");
    }
    // A long run, then tokens of one copy each up to the end, so that the room left is
    // least where the vector stores run ahead.
    for (const std::size_t run : {16, 100, 200, 255}) {
      for (std::size_t ones = 30; ones <= 50; ++ones) {
        std::string coded = field_bytes.substr(0, 70) + hex("FE") + static_cast<char>(run) + "a";
        for (std::size_t k = 0; k < ones; ++k) coded += hex("FE 01 41");
        expect_path_expands(
            path, coded,
            std::to_string(ones) + " single copies after a run of " + std::to_string(run));
      }
    }
    // Short coded data that expands to more than the wide forms' room for a token: the
    // room allows their loop, the input does not (a read past it, found by the fuzz target).
    for (const char* coded :
         {"FE FF 41 FE FF 42", "2A FE B7 FF FE FF 2D", "FE 00 FE FF 61 FE FF 62"})
      expect_path_expands(path, hex(coded), std::string("short: ") + coded);
    // Damaged data whose last token is cut off where the exact steps take over.
    for (std::size_t len = 100; len <= 200; ++len) {
      const std::string filler = field_bytes.substr(0, len);
      for (const char* tail : {"FE", "FE 07", "FE 00", "FE FE"}) {
        expect_path_expands(path, filler + hex(tail),
                            std::string(tail) + " after " + std::to_string(len));
      }
    }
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
    RleByteCompressor c;
    std::string coded;
    for (std::size_t i = 0; i < cut; ++i) coded += c.rlec(plain.substr(i, 1));
    c.compress_block(std::string_view(plain).substr(cut), coded);
    ASSERT_EQ(coded, compress_per_byte(plain)) << "cut " << cut;
  }
  const std::string coded = hex("FE 07 61 62 FE 00 FE 00 FE FF 63 FE 2D 63 FE 05");
  for (std::size_t cut = 0; cut <= coded.size(); ++cut) {
    RleByteExpander e;
    std::string plain_out;
    for (std::size_t i = 0; i < cut; ++i) plain_out += e.rled(coded.substr(i, 1));
    e.expand_block(std::string_view(coded).substr(cut), plain_out);
    ASSERT_EQ(plain_out, expand_per_byte(coded)) << "cut " << cut;
  }
}

TEST(Rle, EveryStreamEndsIdle) {
  RleByteCompressor c;
  RleByteExpander e;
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
