// Carry-less multiply folding. A 16-byte block A followed by L bits of message counts as
// A·x^L; modulo the polynomial it equals (A·x^128 mod P)·x^(L-128), so the block folds
// into the next one with two carry-less products of its halves by x^t mod P. What is
// left at the end is one 16-byte block equivalent to everything before the tail, whose
// CRC from 0 the table finishes. Bytes are loaded as they lie in memory, so each bit's
// position mirrors its degree, as in the reflected table form.
#include <array>
#include <cstring>

#include "codec/cpu_features.h"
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

// The constants for a distance of T bits, worked out when the program is compiled.
template <unsigned T>
__attribute__((target("pclmul,sse2"))) __m128i pair() {
  constexpr std::uint64_t low = fold_constant(T);
  constexpr std::uint64_t high = fold_constant(T + 64);
  return _mm_set_epi64x(static_cast<long long>(low), static_cast<long long>(high));
}

// The block `x` moved forward by the distance `k` was made for.
__attribute__((target("pclmul,sse2"))) __m128i fold(__m128i x, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

__attribute__((target("pclmul,sse2"))) __m128i load(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

}  // namespace

bool crc16_folding_available() { return cpu_features().pclmul; }

__attribute__((target("pclmul,sse2"))) std::uint16_t crc16_folding(std::string_view data,
                                                                   std::uint16_t init) {
  if (data.size() < lanes * block) return crc16_slicing(data, init);
  static const Constants k{pair<128>(), pair<512>(), pair<384>(), pair<256>()};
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

namespace {

__attribute__((target("vpclmulqdq,avx2,pclmul"))) __m256i fold_wide(__m256i x, __m256i k) {
  return _mm256_xor_si256(_mm256_clmulepi64_epi128(x, k, 0x00),
                          _mm256_clmulepi64_epi128(x, k, 0x11));
}

__attribute__((target("avx2"))) __m256i load_wide(const char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

constexpr std::size_t wide_block = 2 * block;
// Eight registers in flight: one carry-less multiply's latency covers the others.
constexpr std::size_t wide_lanes = 8;
constexpr std::size_t wide_stride = wide_lanes * wide_block;

}  // namespace

bool crc16_wide_folding_available() { return cpu_features().wide_pclmul; }

// As crc16_folding() with eight 32-byte registers, each two blocks side by side: every
// block moves 2048 bits a step, and the sixteen blocks left fold into one at the end.
__attribute__((target("vpclmulqdq,avx2,pclmul,sse2"))) std::uint16_t crc16_wide_folding(
    std::string_view data, std::uint16_t init) {
  if (data.size() < 2 * wide_stride) return crc16_folding(data, init);
  static const __m256i by_2048 = _mm256_broadcastsi128_si256(pair<2048>());
  // Block b of the sixteen moves (15 − b) blocks, to the last one's place.
  static const __m128i to_last[2 * wide_lanes - 1] = {
      pair<1920>(), pair<1792>(), pair<1664>(), pair<1536>(), pair<1408>(),
      pair<1280>(), pair<1152>(), pair<1024>(), pair<896>(),  pair<768>(),
      pair<640>(),  pair<512>(),  pair<384>(),  pair<256>(),  pair<128>()};
  const char* p = data.data();
  std::size_t n = data.size();
  __m256i y[wide_lanes];
  y[0] = _mm256_xor_si256(load_wide(p), _mm256_zextsi128_si256(_mm_cvtsi32_si128(init)));
  for (std::size_t k = 1; k < wide_lanes; ++k) y[k] = load_wide(p + k * wide_block);
  p += wide_stride;
  n -= wide_stride;
  for (; n >= wide_stride; p += wide_stride, n -= wide_stride) {
    for (std::size_t k = 0; k < wide_lanes; ++k)
      y[k] = _mm256_xor_si256(fold_wide(y[k], by_2048), load_wide(p + k * wide_block));
  }
  __m128i x = _mm256_extracti128_si256(y[wide_lanes - 1], 1);
  for (std::size_t b = 0; b + 1 < 2 * wide_lanes; ++b) {
    const __m256i& r = y[b / 2];
    const __m128i half = b % 2 == 0 ? _mm256_castsi256_si128(r) : _mm256_extracti128_si256(r, 1);
    x = _mm_xor_si128(x, fold(half, to_last[b]));
  }
  static const __m128i by_128 = pair<128>();
  for (; n >= block; p += block, n -= block) x = _mm_xor_si128(fold(x, by_128), load(p));
  char rest[block];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), x);
  const std::uint16_t folded = crc16_slicing(std::string_view(rest, block), 0);
  return crc16_slicing(std::string_view(p, n), folded);
}

#else

bool crc16_folding_available() { return false; }

std::uint16_t crc16_folding(std::string_view data, std::uint16_t init) {
  return crc16_slicing(data, init);
}

bool crc16_wide_folding_available() { return false; }

std::uint16_t crc16_wide_folding(std::string_view data, std::uint16_t init) {
  return crc16_slicing(data, init);
}

#endif

}  // namespace orv
