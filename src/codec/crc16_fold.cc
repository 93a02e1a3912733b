// Carry-less multiply folding. A 16-byte block A followed by L bits of message counts as
// A·x^L; modulo the polynomial it equals (A·x^128 mod P)·x^(L-128), so the block folds
// into the next one with two carry-less products of its halves by x^t mod P. What is
// left at the end is one 16-byte block equivalent to everything before the tail, whose
// CRC from 0 the table finishes. Bytes are loaded as they lie in memory, so each bit's
// position mirrors its degree, as in the reflected table form.
#include <array>
#include <cstring>

#include "codec/crc16.h"
#include "codec/crc16_paths.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ORV_CRC16_FOLDING 1
#include <immintrin.h>
#endif

namespace orv {
namespace {

constexpr std::uint32_t poly_full = 0x10000 | static_cast<std::uint32_t>(crc16_poly);
constexpr std::size_t block = 16;
constexpr std::size_t lanes = 4;

// x^n mod P, degree below 16.
constexpr std::uint64_t x_pow_mod(unsigned n) {
  std::uint32_t r = 1;
  for (unsigned k = 0; k < n; ++k) {
    r <<= 1;
    if (r & 0x10000U) r ^= poly_full;
  }
  return r;
}

// The multiplier that moves a 64-bit half forward by t bits: x^(t-1) mod P with degree
// c at bit 63 - c (the product of two mirrored operands lands one place short).
constexpr std::uint64_t fold_constant(unsigned t) {
  const std::uint64_t r = x_pow_mod(t - 1);
  std::uint64_t out = 0;
  for (unsigned c = 0; c < 16; ++c) {
    if ((r >> c) & 1U) out |= std::uint64_t{1} << (63 - c);
  }
  return out;
}

}  // namespace

#if ORV_CRC16_FOLDING

namespace {

struct Constants {
  __m128i by_128;  // low half: the first 64 bits move 128 + 64, high half: 128
  __m128i by_512;
  __m128i by_384;
  __m128i by_256;
};

__attribute__((target("pclmul,sse2"))) __m128i pair(unsigned t) {
  return _mm_set_epi64x(static_cast<long long>(fold_constant(t)),
                        static_cast<long long>(fold_constant(t + 64)));
}

// The block `x` moved forward by the distance `k` was made for.
__attribute__((target("pclmul,sse2"))) __m128i fold(__m128i x, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

__attribute__((target("pclmul,sse2"))) __m128i load(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

}  // namespace

bool crc16_folding_available() {
  static const bool available = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
  return available;
}

__attribute__((target("pclmul,sse2"))) std::uint16_t crc16_folding(std::string_view data,
                                                                  std::uint16_t init) {
  if (data.size() < lanes * block) return crc16_slicing(data, init);
  static const Constants k{pair(128), pair(512), pair(384), pair(256)};
  const char* p = data.data();
  std::size_t n = data.size();
  // The initial value enters as the first 16 bits of the message.
  __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(init));
  __m128i x1 = load(p + block);
  __m128i x2 = load(p + 2 * block);
  __m128i x3 = load(p + 3 * block);
  p += lanes * block;
  n -= lanes * block;
  for (; n >= lanes * block; p += lanes * block, n -= lanes * block) {
    x0 = _mm_xor_si128(fold(x0, k.by_512), load(p));
    x1 = _mm_xor_si128(fold(x1, k.by_512), load(p + block));
    x2 = _mm_xor_si128(fold(x2, k.by_512), load(p + 2 * block));
    x3 = _mm_xor_si128(fold(x3, k.by_512), load(p + 3 * block));
  }
  __m128i x = _mm_xor_si128(_mm_xor_si128(fold(x0, k.by_384), fold(x1, k.by_256)),
                            _mm_xor_si128(fold(x2, k.by_128), x3));
  for (; n >= block; p += block, n -= block) x = _mm_xor_si128(fold(x, k.by_128), load(p));
  char rest[block];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), x);
  const std::uint16_t folded = crc16_slicing(std::string_view(rest, block), 0);
  return crc16_slicing(std::string_view(p, n), folded);
}

#else

bool crc16_folding_available() { return false; }

std::uint16_t crc16_folding(std::string_view data, std::uint16_t init) { return crc16_slicing(data, init); }

#endif

}  // namespace orv
