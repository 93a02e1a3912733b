// Scans of 64 bytes at a time for the run-length coders, as bit masks (bit k for byte k):
// with SSE2 comparisons where the processor has them, else with word arithmetic that any
// processor runs. Both give the same masks.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/bytes16.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ORV_RLE_SSE2 1
#include <emmintrin.h>
#endif

namespace orv::rle_scan {

inline constexpr std::size_t span = 64;
inline constexpr std::uint64_t byte_ones = 0x0101010101010101ULL;

inline void store16(unsigned char* p, Bytes16 v) { std::memcpy(p, &v, sizeof v); }

// Eight bytes as a word, byte k of memory in bits 8k..8k+7 whatever the byte order.
inline std::uint64_t load_le(const unsigned char* p) {
  std::uint64_t v = 0;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// Bit k set where byte k of v is zero. The high bits found carry no borrow between bytes,
// and one multiply gathers them.
inline std::uint64_t zero_byte_bits(std::uint64_t v) {
  constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
  const std::uint64_t high = ~(((v & low7) + low7) | v | low7);
  return ((high >> 7) * 0x0102040810204080ULL) >> 56;
}

struct PortableScan {
  // Bit k set where p[k] == p[k+1], for k below 64; reads p[0..65).
  static std::uint64_t pairs(const unsigned char* p) {
    std::uint64_t m = 0;
    for (std::size_t k = 0; k < span; k += 8)
      m |= zero_byte_bits(load_le(p + k) ^ load_le(p + k + 1)) << k;
    return m;
  }

  // Bit k set where p[k] == c, for k below 64.
  static std::uint64_t equal(const unsigned char* p, unsigned char c) {
    const std::uint64_t same = byte_ones * c;
    std::uint64_t m = 0;
    for (std::size_t k = 0; k < span; k += 8) m |= zero_byte_bits(load_le(p + k) ^ same) << k;
    return m;
  }

  // Bit k set where lane k of v is c, for the sixteen lanes.
  static std::uint64_t equal16(Bytes16 v, unsigned char c) {
    unsigned char bytes[bytes16_size];
    std::memcpy(bytes, &v, sizeof bytes);
    const std::uint64_t same = byte_ones * c;
    return zero_byte_bits(load_le(bytes) ^ same) | zero_byte_bits(load_le(bytes + 8) ^ same) << 8;
  }

  // The length of the run of p[0], at most `limit` (1 or more).
  static std::size_t run_length(const unsigned char* p, std::size_t limit) {
    const std::uint64_t same = byte_ones * p[0];
    std::size_t len = 1;
    for (; len + 8 <= limit; len += 8) {
      const std::uint64_t equal_bytes = zero_byte_bits(load_le(p + len) ^ same);
      if (equal_bytes != 0xFF) return len + static_cast<std::size_t>(std::countr_one(equal_bytes));
    }
    while (len < limit && p[len] == p[0]) ++len;
    return len;
  }
};

#if ORV_RLE_SSE2
struct VectorScan {
  static std::uint64_t bits16(__m128i a, __m128i b) {
    return static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
  }
  static __m128i load(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }

  static std::uint64_t pairs(const unsigned char* p) {
    return bits16(load(p), load(p + 1)) | bits16(load(p + 16), load(p + 17)) << 16 |
           bits16(load(p + 32), load(p + 33)) << 32 | bits16(load(p + 48), load(p + 49)) << 48;
  }

  static std::uint64_t equal16(Bytes16 v, unsigned char c) {
    __m128i x;
    std::memcpy(&x, &v, sizeof x);
    return bits16(x, _mm_set1_epi8(static_cast<char>(c)));
  }

  static std::uint64_t equal(const unsigned char* p, unsigned char c) {
    const __m128i same = _mm_set1_epi8(static_cast<char>(c));
    return bits16(load(p), same) | bits16(load(p + 16), same) << 16 |
           bits16(load(p + 32), same) << 32 | bits16(load(p + 48), same) << 48;
  }

  static std::size_t run_length(const unsigned char* p, std::size_t limit) {
    const __m128i same = _mm_set1_epi8(static_cast<char>(p[0]));
    std::size_t len = 1;
    for (; len + 16 <= limit; len += 16) {
      const auto equal_bytes = static_cast<std::uint32_t>(bits16(load(p + len), same));
      if (equal_bytes != 0xFFFF)
        return len + static_cast<std::size_t>(std::countr_one(equal_bytes));
    }
    return len + PortableScan::run_length(p + len - 1, limit - len + 1) - 1;
  }
};
#endif

}  // namespace orv::rle_scan
