#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "codec/bytes16.h"
#include "codec/rle.h"
#include "codec/rle_paths.h"
#include "codec/rle_scan.h"

namespace orv {
namespace {

using rle_scan::span;
using rle_scan::store16;

// A vector whose first eight lanes are the bytes of `word`, lowest first. Built in
// registers: eight byte stores read back as one vector would stall the load.
Bytes16 low_word(std::uint64_t word) {
#if ORV_RLE_SSE2
  const __m128i v = _mm_cvtsi64_si128(static_cast<long long>(word));
  Bytes16 out;
  std::memcpy(&out, &v, sizeof out);
  return out;
#else
  Bytes16 out{};
  for (std::size_t k = 0; k < 8; ++k) out[k] = static_cast<unsigned char>(word >> (8 * k));
  return out;
#endif
}

// The coded bytes of a stream go out as they are or, with a keystream, enciphered on the
// way (byte k becomes keystream[k] − byte). Stores are whole vectors and may run past what
// they keep, at most 64 bytes from where they start; the next stores overwrite the excess
// and the callers leave room for it.
template <bool Cipher>
struct Output {
  unsigned char* out;
  const unsigned char* ks;
  std::size_t o = 0;

  void put16(std::size_t at, Bytes16 v) const {
    if constexpr (Cipher) v = load16(ks + at) - v;
    store16(out + at, v);
  }

  // src[0..len) for len up to 64, as one whole vector and three more where needed.
  void literal(const unsigned char* src, std::size_t len) {
    put16(o, load16(src));
    if (len > 16) {
      put16(o + 16, load16(src + 16));
      put16(o + 32, load16(src + 32));
      put16(o + 48, load16(src + 48));
    }
    o += len;
  }

  // A token for the run of `len` copies of c found at a token start: FE len c for four
  // or more, else (the byte is then the flag) one FE 00 for each copy.
  void run(unsigned char c, std::size_t len) {
    const bool token = len >= rle_min_token_run;
    const std::uint64_t run_token = rle_flag | len << 8 | std::uint64_t{c} << 16;
    put16(o, low_word(token ? run_token : 0x00FE00FE00FEULL));
    o += token ? 3 : 2 * len;
  }
};

// Token starts of the 64 positions from p (a flag byte, or four equal bytes) and the
// equal neighbours (bit k: p[k] == p[k+1]); reads p[0..67).
template <class Scan>
[[gnu::always_inline]] inline std::uint64_t token_starts(const unsigned char* p,
                                                         std::uint64_t& pairs) {
  pairs = Scan::pairs(p);
  const std::uint64_t past = std::uint64_t{p[64] == p[65]} | std::uint64_t{p[65] == p[66]} << 1;
  const std::uint64_t next1 = pairs >> 1 | (past & 1) << 63;
  const std::uint64_t next2 = pairs >> 2 | past << 62;
  return (pairs & next1 & next2) | Scan::equal(p, rle_flag);
}

// Reads from the span starting at `i` need 67 bytes; literal copies from it 127.
constexpr std::size_t span_reads = 2 * span;

// Codes p[i..n) for as long as n − i leaves a whole span's reads, from `i` (which it
// advances) into `w`. Each span yields its tokens as one mask of run heads (a flag byte or
// four equal bytes, where the byte before differs): no token depends on the one before,
// the bytes between two runs are literals, and each run's length is read off the mask of
// equal neighbours unless it reaches past the span.
template <class Scan, bool Cipher>
void code_spans(const unsigned char* p, std::size_t n, std::size_t& at, std::size_t stop,
                Output<Cipher>& to) {
  // Locals, so that the stores through the output's bytes cannot alias them.
  Output<Cipher> w = to;
  std::size_t i = at;
  while (i < stop) {
    const unsigned char* q = p + i;
    const std::size_t m = std::min(span, n - i);  // less only at the padded end
    std::uint64_t pairs = 0;
    std::uint64_t heads = token_starts<Scan>(q, pairs) & ~(pairs << 1);
    std::size_t end = 0;  // where the last run ended
    bool crossed = false;
    while (heads != 0) {
      const auto k = static_cast<std::size_t>(std::countr_zero(heads));
      heads &= heads - 1;
      w.literal(q + end, k - end);
      const auto equal_after = static_cast<std::size_t>(std::countr_one(pairs >> k));
      if (equal_after >= span - k) {  // the run goes on past the span: the last head in it
        const std::size_t len = Scan::run_length(q + k, std::min(n - i - k, rle_max_run));
        w.run(q[k], len);
        i += k + len;
        crossed = true;
        break;
      }
      w.run(q[k], equal_after + 1);
      end = k + equal_after + 1;
    }
    if (!crossed) {
      w.literal(q + end, m - end);
      i += m;
      continue;
    }
    // Inside a long run the next token starts where this one ended.
    while (i < stop && p[i] == p[i + 1] && p[i] == p[i + 2] && p[i] == p[i + 3]) {
      const std::size_t len = Scan::run_length(p + i, std::min(n - i, rle_max_run));
      w.run(p[i], len);
      i += len;
    }
  }
  at = i;
  to = w;
}

// The last bytes of a stream, fewer than a span's reads with room to spare, are coded by
// the same loop from copies padded with bytes that make no token and join no run.
constexpr std::size_t tail_max = span_reads + span;

template <class Scan, bool Cipher>
std::size_t code_stream(const unsigned char* p, std::size_t n, unsigned char* out,
                        const unsigned char* keystream) {
  Output<Cipher> w{out, keystream};
  std::size_t i = 0;
  if (n >= tail_max) code_spans<Scan>(p, n, i, n - tail_max + 1, w);
  if (i >= n) return w.o;
  const std::size_t rest = n - i;
  alignas(16) unsigned char in[tail_max + span_reads];
  std::memcpy(in, p + i, rest);
  const unsigned char pad = p[n - 1] == 0 ? 1 : 0;
  for (std::size_t k = rest; k < sizeof in; ++k)
    in[k] = static_cast<unsigned char>(pad ^ ((k - rest) & 1) << 4);
  alignas(16) unsigned char coded[2 * tail_max + 2 * span_reads];
  alignas(16) unsigned char ks[sizeof coded] = {};
  if constexpr (Cipher) std::memcpy(ks, keystream + w.o, rle_coded_bound(rest));
  Output<Cipher> t{coded, ks};
  std::size_t j = 0;
  code_spans<Scan>(in, rest, j, rest, t);
  std::memcpy(out + w.o, coded, t.o);
  return w.o + t.o;
}

template <class Scan>
std::size_t code(const unsigned char* p, std::size_t n, unsigned char* out,
                 const unsigned char* keystream) {
  return keystream != nullptr ? code_stream<Scan, true>(p, n, out, keystream)
                              : code_stream<Scan, false>(p, n, out, nullptr);
}

}  // namespace

std::size_t rle_code_portable(const unsigned char* plain, std::size_t n, unsigned char* out,
                              const unsigned char* keystream) {
  return code<rle_scan::PortableScan>(plain, n, out, keystream);
}

std::size_t rle_code_vector(const unsigned char* plain, std::size_t n, unsigned char* out,
                            const unsigned char* keystream) {
#if ORV_RLE_SSE2
  return code<rle_scan::VectorScan>(plain, n, out, keystream);
#else
  return rle_code_portable(plain, n, out, keystream);
#endif
}

std::size_t RleCompressor::compress_pack(std::string_view plain, char* out) {
  return rle_code_fastest(reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                          reinterpret_cast<unsigned char*>(out), nullptr);
}

std::size_t RleCompressor::compress_pack_enciphered(std::string_view plain, char* out,
                                                    const unsigned char* keystream) {
  return rle_code_fastest(reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                          reinterpret_cast<unsigned char*>(out), keystream);
}

}  // namespace orv
