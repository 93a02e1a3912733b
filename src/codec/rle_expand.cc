#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "codec/bytes16.h"
#include "codec/rle.h"
#include "codec/rle_paths.h"
#include "codec/rle_scan.h"

namespace orv {
namespace {

using rle_scan::span;
using rle_scan::store16;

constexpr std::size_t first_room = 256;
constexpr std::size_t lane_bytes = bytes16_size;

// The coded pack as read: as it is, or through the keystream (byte k is keystream[k] −
// coded[k]).
template <bool Cipher>
struct Coded {
  const unsigned char* c;
  const unsigned char* ks;
  unsigned char at(std::size_t k) const {
    if constexpr (Cipher) return static_cast<unsigned char>(ks[k] - c[k]);
    return c[k];
  }
  Bytes16 at16(std::size_t k) const {
    if constexpr (Cipher) return load16(ks + k) - load16(c + k);
    return load16(c + k);
  }
};

// `count` copies of c (1 to 255) with whole vectors: 32 bytes at least, no branch below.
void fill_vectors(unsigned char* out, unsigned char c, std::size_t count) {
  const Bytes16 fill = Bytes16{} + c;
  store16(out, fill);
  store16(out + lane_bytes, fill);
  for (std::size_t t = 2 * lane_bytes; t < count; t += lane_bytes) store16(out + t, fill);
}

// Reads from the span at `i`: up to 64 literal bytes from any position in it (127 in
// all), and the two bytes after a flag in it.
constexpr std::size_t span_reads = 2 * span;
// Room one token's stores may take: the literal's four vectors and the fill's.
constexpr std::size_t token_room = span + rle_max_run + 2 * lane_bytes;
// How far ahead of the span being expanded its coded bytes are fetched into the cache.
constexpr std::size_t prefetch_distance = 32 * span;

// Exact to the byte, for the last bytes of the input and of the room: sixteen coded bytes
// a step are stored whole as literals where they fit, the first flag among them ending
// the step.
template <class Scan, bool Cipher>
bool expand_exact(const Coded<Cipher>& d, std::size_t i, std::size_t n, unsigned char* out,
                  std::size_t o, std::size_t cap, std::size_t& written) {
  while (i < n) {
    std::size_t j = i;  // the next flag, or n
    if (i + lane_bytes <= n && lane_bytes <= cap - o) {
      const Bytes16 v = d.at16(i);
      store16(out + o, v);
      const auto flags = static_cast<std::uint32_t>(Scan::equal16(v, rle_flag));
      const std::size_t literal =
          flags == 0 ? lane_bytes : static_cast<std::size_t>(std::countr_zero(flags));
      if (literal > cap - o) return false;
      o += literal;
      i += literal;
      if (flags == 0) continue;
      j = i;
    } else {
      for (; j < n && d.at(j) != rle_flag; ++j) {
        if (o == cap) return false;
        out[o++] = d.at(j);
      }
      if (j == n) break;
    }
    if (j + 1 >= n) break;  // a lone flag at the end
    const unsigned char count = d.at(j + 1);
    if (count == 0) {
      if (o == cap) return false;
      out[o++] = rle_flag;
      i = j + 2;
      continue;
    }
    if (j + 2 >= n) break;  // count without its byte
    if (count > cap - o) return false;
    if (cap - o >= count + 2 * lane_bytes) {
      fill_vectors(out + o, d.at(j + 2), count);
    } else {
      std::memset(out + o, d.at(j + 2), count);
    }
    o += count;
    i = j + 3;
  }
  written = o;
  return true;
}

// Bit k set where byte k of the 64 coded bytes at i, as read, is c.
template <class Scan, bool Cipher>
[[gnu::always_inline]] inline std::uint64_t equal_at(const Coded<Cipher>& d, std::size_t i,
                                                     unsigned char c,
                                                     unsigned char* store_to = nullptr) {
#if ORV_RLE_SSE2
  if constexpr (std::is_same_v<Scan, rle_scan::VectorScan>) {
    const __m128i same = _mm_set1_epi8(static_cast<char>(c));
    const auto bits = [&](std::size_t t) {
      __m128i x;
      const Bytes16 v = d.at16(i + t);
      if (store_to != nullptr) store16(store_to + t, v);
      std::memcpy(&x, &v, sizeof x);
      return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, same)))}
             << t;
    };
    return bits(0) | bits(16) | bits(32) | bits(48);
  }
#endif
  alignas(16) unsigned char buf[span];
  for (std::size_t t = 0; t < span; t += lane_bytes) store16(buf + t, d.at16(i + t));
  if (store_to != nullptr) std::memcpy(store_to, buf, sizeof buf);
  return Scan::equal(buf, c);
}

// The `len` literal bytes (at most 64) from coded byte `at` to out: one whole vector, and
// three more when they are needed. Runs of tokens have no literals between them.
template <bool Cipher>
[[gnu::always_inline]] inline void copy_literal(const Coded<Cipher>& d, std::size_t at,
                                                std::size_t len, unsigned char* out) {
  store16(out, d.at16(at));
  if (len <= lane_bytes) return;
  store16(out + 16, d.at16(at + 16));
  store16(out + 32, d.at16(at + 32));
  store16(out + 48, d.at16(at + 48));
}

// The decoding of a whole stream. Each span of 64 coded bytes is stored (deciphered) as
// literals where the output stands, its flags found as one mask on the way: a span
// without flags is done, and the first literal of any span is in place. Where no flag is
// the count or the byte of the token before it, as in most spans, every flag starts a
// token (FE 00 for one flag byte, FE N C for N copies of C) and none waits for the one
// before; the bytes between are literals, copied (and deciphered) as whole vectors, and
// a token is one fill. Other spans are read token by token. Near the end of the
// input or of the room the exact form takes over.
template <class Scan, bool Cipher>
bool expand_stream(const unsigned char* coded, std::size_t n, const unsigned char* keystream,
                   unsigned char* out, std::size_t cap, std::size_t& written) {
  const Coded<Cipher> d{coded, keystream};
  std::size_t i = 0;
  std::size_t o = 0;
  // Fills the token whose flag is at k of the span at i; returns where it ends.
  const auto token = [&](std::size_t k) {
    const unsigned char count = d.at(i + k + 1);
    const std::size_t copies = count == 0 ? 1 : count;
    fill_vectors(out + o, count == 0 ? rle_flag : d.at(i + k + 2), copies);
    o += copies;
    return k + (count == 0 ? 2 : 3);
  };
  while (n - i >= span_reads && cap - o >= token_room) {
    // A pack's coded bytes may come from memory no cache holds: they are asked for 32
    // spans ahead. A prefetch is only a hint; past the input's end it reads nothing.
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(coded + i) +
                                                     prefetch_distance));
    std::uint64_t flags = equal_at<Scan>(d, i, rle_flag, out + o);
    if (flags == 0) {
      o += span;
      i += span;
      continue;
    }
    // A flag at k takes k + 1 as its count, and k + 2 unless that count is zero; only
    // flags close together need the zero bytes to tell.
    std::uint64_t taken = flags << 1 | flags << 2;
    if ((flags & taken) != 0) taken = flags << 1 | (flags & ~(equal_at<Scan>(d, i, 0) >> 1)) << 2;
    const bool each_flag_starts = (flags & taken) == 0;
    std::size_t end = static_cast<std::size_t>(std::countr_zero(flags));
    o += end;  // the first literal
    end = token(end);
    if (each_flag_starts) {
      flags &= flags - 1;
      while (flags != 0) {
        const auto k = static_cast<std::size_t>(std::countr_zero(flags));
        flags &= flags - 1;
        if (cap - o < token_room) return expand_exact<Scan>(d, i + end, n, out, o, cap, written);
        copy_literal(d, i + end, k - end, out + o);
        o += k - end;
        end = token(k);
      }
    } else {
      flags &= end < span ? ~std::uint64_t{0} << end : 0;
      while (flags != 0) {
        const auto k = static_cast<std::size_t>(std::countr_zero(flags));
        if (cap - o < token_room) return expand_exact<Scan>(d, i + end, n, out, o, cap, written);
        copy_literal(d, i + end, k - end, out + o);
        o += k - end;
        end = token(k);
        flags &= end < span ? ~std::uint64_t{0} << end : 0;
      }
    }
    if (end < span) {
      if (cap - o < span) return expand_exact<Scan>(d, i + end, n, out, o, cap, written);
      copy_literal(d, i + end, span, out + o);  // all four: its length is anyone's guess
      o += span - end;
      end = span;
    }
    i += end;
  }
  return expand_exact<Scan>(d, i, n, out, o, cap, written);
}

template <class Scan>
bool expand(const unsigned char* coded, std::size_t n, const unsigned char* keystream,
            unsigned char* out, std::size_t cap, std::size_t& written) {
  return keystream != nullptr ? expand_stream<Scan, true>(coded, n, keystream, out, cap, written)
                              : expand_stream<Scan, false>(coded, n, nullptr, out, cap, written);
}

}  // namespace

bool rle_expand_portable(const unsigned char* coded, std::size_t n, const unsigned char* keystream,
                         unsigned char* out, std::size_t cap, std::size_t& written) {
  return expand<rle_scan::PortableScan>(coded, n, keystream, out, cap, written);
}

bool rle_expand_vector(const unsigned char* coded, std::size_t n, const unsigned char* keystream,
                       unsigned char* out, std::size_t cap, std::size_t& written) {
#if ORV_RLE_SSE2
  return expand<rle_scan::VectorScan>(coded, n, keystream, out, cap, written);
#else
  return rle_expand_portable(coded, n, keystream, out, cap, written);
#endif
}

bool RleExpander::expand_pack(std::string_view coded, char* out, std::size_t cap,
                              std::size_t& written) {
  return rle_expand_fastest(reinterpret_cast<const unsigned char*>(coded.data()), coded.size(),
                            nullptr, reinterpret_cast<unsigned char*>(out), cap, written);
}

bool RleExpander::expand_pack_enciphered(const char* coded, std::size_t n,
                                         const unsigned char* keystream, char* out, std::size_t cap,
                                         std::size_t& written) {
  return rle_expand_fastest(reinterpret_cast<const unsigned char*>(coded), n, keystream,
                            reinterpret_cast<unsigned char*>(out), cap, written);
}

void RleExpander::expand_block(std::string_view coded, std::string& out) {
  const std::size_t start = out.size();
  for (std::size_t room = coded.size() + first_room;; room *= 2) {
    out.resize(start + room);
    std::size_t written = 0;
    if (expand_pack(coded, out.data() + start, room, written)) {
      out.resize(start + written);
      return;
    }
  }
}

}  // namespace orv
