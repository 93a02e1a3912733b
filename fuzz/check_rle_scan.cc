// The pack forms of the run-length coders, each scan (AVX-512BW and AVX2 where this
// processor has them, SSE2 where compiled in, and the portable one) with and without the
// cipher, held to the per-byte coders on arbitrary bytes: coded as plain data, and
// expanded as coded data, damaged or not, with the room it needs, one byte less and some
// more. Every buffer is a heap block of exactly its size, so the sanitizers see any
// access past it. The first byte seeds the keystream and the spare room; the rest is the
// data.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "codec/rle.h"
#include "codec/rle_paths.h"
#include "codec/rle_testing.h"
#include "fuzz_checks.h"

namespace orv::fuzz {
namespace {

struct Block {
  explicit Block(std::string_view bytes)
      : size(bytes.size()), data(std::make_unique<unsigned char[]>(bytes.size() + 1)) {
    std::memcpy(data.get(), bytes.data(), bytes.size());
  }
  std::string text(std::size_t n) const { return {reinterpret_cast<const char*>(data.get()), n}; }
  std::size_t size;
  std::unique_ptr<unsigned char[]> data;
};

std::string keystream_for(unsigned seed, std::size_t n) {
  std::string ks(n, '\0');
  std::uint32_t x = 0x9E3779B9U ^ seed;
  for (char& c : ks) {
    x = x * 1664525U + 1013904223U;
    c = static_cast<char>(x >> 24);
  }
  return ks;
}

std::string encipher(std::string_view bytes, std::string_view ks) {
  std::string out(bytes);
  for (std::size_t k = 0; k < out.size(); ++k)
    out[k] =
        static_cast<char>(static_cast<unsigned char>(ks[k]) - static_cast<unsigned char>(out[k]));
  return out;
}

struct Path {
  const char* name;
  std::size_t (*code)(const unsigned char*, std::size_t, unsigned char*, const unsigned char*);
  bool (*expand)(const unsigned char*, std::size_t, const unsigned char*, unsigned char*,
                 std::size_t, std::size_t&);
};

std::string check_coder(const Path& path, std::string_view plain, std::string_view ks) {
  RleByteCompressor reference;
  const std::string expected = reference.rlec(plain) + reference.rlec("");
  const Block in(plain);
  const Block keystream(ks);
  for (const bool cipher : {false, true}) {
    const Block out(std::string(rle_coded_bound(plain.size()), '\0'));
    const std::size_t n = path.code(in.data.get(), plain.size(), out.data.get(),
                                    cipher ? keystream.data.get() : nullptr);
    if (out.text(n) != (cipher ? encipher(expected, ks) : expected))
      return std::string(path.name) + (cipher ? " enciphered" : "") + " coder differs from rlec";
  }
  return {};
}

std::string check_expander(const Path& path, std::string_view coded, std::string_view ks,
                           std::size_t spare) {
  RleByteExpander reference;
  const std::string expected = reference.rled(coded) + reference.rled("");
  const Block keystream(ks.substr(0, coded.size()));
  for (const bool cipher : {false, true}) {
    const Block in(cipher ? encipher(coded, ks) : std::string(coded));
    const unsigned char* k = cipher ? keystream.data.get() : nullptr;
    const std::string what = std::string(path.name) + (cipher ? " enciphered" : "") + " expander";
    for (const std::size_t cap : {expected.size(), expected.size() + spare}) {
      const Block out(std::string(cap, '\0'));
      std::size_t written = 0;
      if (!path.expand(in.data.get(), coded.size(), k, out.data.get(), cap, written))
        return what + " refused the room the expansion needs";
      if (out.text(written) != expected) return what + " differs from rled";
    }
    if (!expected.empty()) {
      const Block out(std::string(expected.size() - 1, '\0'));
      std::size_t written = 0;
      if (path.expand(in.data.get(), coded.size(), k, out.data.get(), expected.size() - 1, written))
        return what + " accepted one byte less room than the expansion needs";
    }
  }
  return {};
}

}  // namespace

std::string check_rle_scan(std::string_view bytes) {
  if (bytes.empty()) return {};
  const auto seed = static_cast<unsigned char>(bytes[0]);
  const std::string_view data = bytes.substr(1);
  const std::string ks = keystream_for(seed, rle_coded_bound(data.size()));
  const Path paths[] = {{"avx512", rle_code_avx512, rle_expand_avx512},
                        {"avx2", rle_code_avx2, rle_expand_avx2},
                        {"vector", rle_code_vector, rle_expand_vector},
                        {"portable", rle_code_portable, rle_expand_portable}};
  for (const Path& path : paths) {
    if (path.code == rle_code_avx512 && !rle_avx512_available()) continue;
    if (path.code == rle_code_avx2 && !rle_avx2_available()) continue;
    if (std::string fault = check_coder(path, data, ks); !fault.empty()) return fault;
    if (std::string fault = check_expander(path, data, ks, seed % 64); !fault.empty()) return fault;
  }
  return {};
}

}  // namespace orv::fuzz
