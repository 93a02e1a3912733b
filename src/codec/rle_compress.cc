#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "codec/bytes16.h"
#include "codec/rle.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ORV_RLE_MASKS 1
#include <emmintrin.h>
#endif

namespace orv {
namespace {

constexpr std::size_t word = sizeof(std::uint64_t);
constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t byte_ones = 0x0101010101010101ULL;

std::uint64_t load(const unsigned char* p) {
  std::uint64_t v = 0;
  std::memcpy(&v, p, word);
  return v;
}

// The high bit of every byte of v that is zero, and no other bit (no borrow between bytes).
std::uint64_t zero_bytes(std::uint64_t v) { return ~(((v & low7) + low7) | v | low7); }

// Index of the lowest-addressed byte flagged in a zero_bytes() mask.
std::size_t first_flagged(std::uint64_t mask) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(mask)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(mask)) / 8;
  }
}

// Writes one run of 1..255 copies of c; returns the bytes written.
std::size_t put_run(unsigned char* out, unsigned char c, std::size_t n) {
  if (n >= rle_min_token_run) {
    out[0] = rle_flag;
    out[1] = static_cast<unsigned char>(n);
    out[2] = c;
    return 3;
  }
  if (c != rle_flag) {
    std::memset(out, c, n);
    return n;
  }
  for (std::size_t k = 0; k < n; ++k) {
    out[2 * k] = rle_flag;
    out[2 * k + 1] = 0;
  }
  return 2 * n;
}

// Length of the run of p[i] starting at i, at most 255; sixteen bytes per step where the
// processor compares them at once, else eight.
std::size_t run_length(const unsigned char* p, std::size_t i, std::size_t n) {
  const std::size_t limit = std::min(n - i, rle_max_run);
  std::size_t len = 1;
#if ORV_RLE_MASKS
  const __m128i same16 = _mm_set1_epi8(static_cast<char>(p[i]));
  while (len + 16 <= limit) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + len));
    const auto equal = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, same16)));
    if (equal != 0xFFFF) return len + static_cast<std::size_t>(std::countr_zero(~equal));
    len += 16;
  }
#endif
  const std::uint64_t same = byte_ones * p[i];
  while (len + word <= limit) {
    const std::uint64_t diff = ~zero_bytes(load(p + i + len) ^ same) & ~low7;
    if (diff != 0) return len + first_flagged(diff);
    len += word;
  }
  while (len < limit && p[i + len] == p[i]) ++len;
  return len;
}

bool starts_token(const unsigned char* p, std::size_t j, std::size_t n) {
  if (p[j] == rle_flag) return true;
  return j + 3 < n && p[j] == p[j + 1] && p[j] == p[j + 2] && p[j] == p[j + 3];
}

constexpr std::size_t step = bytes16_size;

#if ORV_RLE_MASKS
// The token starts of 64 positions as one bit each, from byte comparisons read back with
// movemask: bit k is set when p[k] is a flag or p[k..k+3] are equal. Reads p[0..67).
constexpr std::size_t mask_span = 64;
constexpr std::size_t mask_reads = mask_span + 3;

// `pairs` gets bit k set where p[k] == p[k+1].
std::uint64_t token_mask(const unsigned char* p, std::uint64_t& pairs_out) {
  const __m128i flag = _mm_set1_epi8(static_cast<char>(rle_flag));
  std::uint64_t pairs = 0;
  std::uint64_t flags = 0;
  for (std::size_t q = 0; q < mask_span; q += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + q));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + q + 1));
    pairs |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)))}
             << q;
    flags |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, flag)))}
             << q;
  }
  // pairs bit k: p[k] == p[k+1]; the two pairs past the span finish the last positions.
  const std::uint64_t past = std::uint64_t{p[64] == p[65]} | std::uint64_t{p[65] == p[66]} << 1;
  const std::uint64_t next1 = pairs >> 1 | (past & 1) << 63;
  const std::uint64_t next2 = pairs >> 2 | past << 62;
  pairs_out = pairs;
  return (pairs & next1 & next2) | flags;
}

// Finds token starts 64 positions at a time and keeps the last mask, since the next token
// is often in the same span as the one just coded.
class TokenScanner {
 public:
  TokenScanner(const unsigned char* p, std::size_t n) : p_(p), n_(n) {}

  std::size_t next(std::size_t i) {
    if (i >= base_ && i - base_ < mask_span) {
      const std::uint64_t m = mask_ & (~std::uint64_t{0} << (i - base_));
      if (m != 0) return base_ + static_cast<std::size_t>(std::countr_zero(m));
      i = base_ + mask_span;
    } else if (i < n_ && starts_token(p_, i, n_)) {
      return i;  // inside a long run the next token starts right where the last one ended
    }
    for (; i + mask_reads <= n_; i += mask_span) {
      base_ = i;
      mask_ = token_mask(p_ + i, pairs_);
      if (mask_ != 0) return i + static_cast<std::size_t>(std::countr_zero(mask_));
    }
    base_ = n_;  // no mask covers the tail
    for (; i < n_; ++i) {
      if (starts_token(p_, i, n_)) return i;
    }
    return n_;
  }

  // The length of the run at token start j: read off the equal pairs of the span when
  // the run ends inside it, as most do, else measured.
  std::size_t run(std::size_t j) const {
    if (j >= base_ && j - base_ < mask_span) {
      const auto at = static_cast<unsigned>(j - base_);
      const auto pairs = static_cast<unsigned>(std::countr_one(pairs_ >> at));
      if (pairs < mask_span - at) return pairs + 1;
    }
    return run_length(p_, j, n_);
  }

 private:
  const unsigned char* p_;
  std::size_t n_;
  std::size_t base_ = ~std::size_t{0};
  std::uint64_t mask_ = 0;
  std::uint64_t pairs_ = 0;  // of the span at base_
};
#else
// Each lane of a comparison is all ones or zero, read back as two words.

// All ones in each lane where a and b agree.
Bytes16 same(Bytes16 a, Bytes16 b) { return reinterpret_cast<Bytes16>(a == b); }

bool any_lane(Bytes16 v) {
  std::uint64_t half[2];
  std::memcpy(half, &v, sizeof half);
  return (half[0] | half[1]) != 0;
}

// Index of the first lane set, or `step` when none is.
std::size_t first_lane(Bytes16 v) {
  std::uint64_t half[2];
  std::memcpy(half, &v, sizeof half);
  if (half[0] != 0) return first_flagged(half[0] & ~low7);
  return half[1] != 0 ? word + first_flagged(half[1] & ~low7) : step;
}

// First position from i that needs more than a literal copy: a flag byte, or the start
// of four equal bytes.
std::size_t next_token_portable(const unsigned char* p, std::size_t i, std::size_t n) {
  constexpr std::size_t lookahead = step + 3;
  for (; i + lookahead <= n; i += step) {
    const Bytes16 a = load16(p + i);
    const Bytes16 b = load16(p + i + 1);
    const Bytes16 pairs = same(a, b);
    const Bytes16 flags = same(a, Bytes16{} + rle_flag);
    if (!any_lane(pairs | flags)) continue;  // the usual case in data without runs
    const Bytes16 c = load16(p + i + 2);
    const Bytes16 d = load16(p + i + 3);
    const std::size_t k = first_lane((pairs & same(b, c) & same(c, d)) | flags);
    if (k < step) return i + k;
  }
  for (; i < n; ++i) {
    if (starts_token(p, i, n)) return i;
  }
  return n;
}

class TokenScanner {
 public:
  TokenScanner(const unsigned char* p, std::size_t n) : p_(p), n_(n) {}
  std::size_t next(std::size_t i) const { return next_token_portable(p_, i, n_); }
  std::size_t run(std::size_t j) const { return run_length(p_, j, n_); }

 private:
  const unsigned char* p_;
  std::size_t n_;
};
#endif

// Coded bytes go out either as they are or enciphered on the way: byte k of the output
// becomes keystream[k] − byte, the cipher's rule, so no second pass over the output.
class Emitter {
 public:
  // `room` bytes of the output (and of the keystream) may be written (and read).
  Emitter(unsigned char* out, std::size_t room, const unsigned char* keystream)
      : out_(out), ks_(keystream), room_(room) {}

  // Copies src[0..len); `readable` bytes may be read from src and written to the output
  // (the rest being overwritten by what follows), so short copies take one vector step.
  void literal(const unsigned char* src, std::size_t len, std::size_t readable) {
    if (ks_ == nullptr) {
      std::memcpy(out_ + o_, src, len);
      o_ += len;
      return;
    }
    if (len < step && readable >= step && o_ + step <= room_) {
      sub16(src, 0);
      o_ += len;
      return;
    }
    std::size_t j = 0;
    for (; j + step <= len; j += step) sub16(src, j);
    if (j < len && len >= step) {
      sub16(src, len - step);  // the tail again, overlapping the last full step
    } else {
      for (; j < len; ++j) out_[o_ + j] = static_cast<unsigned char>(ks_[o_ + j] - src[j]);
    }
    o_ += len;
  }

  void run(unsigned char c, std::size_t len) {
    if (ks_ == nullptr) {
      o_ += put_run(out_ + o_, c, len);
      return;
    }
    if (len >= rle_min_token_run) {
      put(rle_flag);
      put(static_cast<unsigned char>(len));
      put(c);
      return;
    }
    for (std::size_t k = 0; k < len; ++k) {
      put(c);
      if (c == rle_flag) put(0);
    }
  }

  std::size_t size() const { return o_; }

 private:
  void sub16(const unsigned char* src, std::size_t j) {
    Bytes16 k = load16(ks_ + o_ + j);
    k -= load16(src + j);
    std::memcpy(out_ + o_ + j, &k, sizeof k);
  }

  void put(unsigned char b) {
    out_[o_] = static_cast<unsigned char>(ks_[o_] - b);
    ++o_;
  }

  unsigned char* out_;
  const unsigned char* ks_;
  std::size_t room_;
  std::size_t o_ = 0;
};

// The coded form of a whole stream from the idle state, end included.
std::size_t code_stream(const unsigned char* p, std::size_t n, unsigned char* out,
                        const unsigned char* keystream) {
  TokenScanner scanner(p, n);
  Emitter emit(out, rle_coded_bound(n), keystream);
  std::size_t i = 0;
  while (i < n) {
    const std::size_t j = scanner.next(i);
    emit.literal(p + i, j - i, n - i);
    if (j == n) break;
    const std::size_t len = scanner.run(j);
    emit.run(p[j], len);
    i = j + len;
  }
  return emit.size();
}

}  // namespace

std::string rlejoin(std::string_view s) {
  std::string out(rle_coded_bound(s.size()), '\0');
  out.resize(RleCompressor::compress_pack(s, out.data()));
  return out;
}

void RleCompressor::close_run(std::string& out) {
  unsigned char coded[2 * rle_min_token_run];
  const std::size_t n = put_run(coded, oldchar_, buffered_ + 1);
  out.append(reinterpret_cast<const char*>(coded), n);
  buffered_ = 0;
}

std::string RleCompressor::rlec(std::string_view ch) {
  std::string out;
  if (ch.empty()) {
    if (pending_) close_run(out);
    pending_ = false;
    return out;
  }
  for (const char c : ch) {
    const auto b = static_cast<unsigned char>(c);
    if (!pending_) {
      pending_ = true;
      oldchar_ = b;
    } else if (b == oldchar_ && buffered_ + 1 < rle_max_run) {
      ++buffered_;
    } else {
      close_run(out);
      oldchar_ = b;
    }
  }
  return out;
}

std::size_t RleCompressor::compress_pack(std::string_view plain, char* out) {
  return code_stream(reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                     reinterpret_cast<unsigned char*>(out), nullptr);
}

std::size_t RleCompressor::compress_pack_enciphered(std::string_view plain, char* out,
                                                    const unsigned char* keystream) {
  return code_stream(reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                     reinterpret_cast<unsigned char*>(out), keystream);
}

void RleCompressor::compress_block(std::string_view plain, std::string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(plain.data());
  std::size_t i = 0;
  if (pending_) {
    std::size_t len = buffered_ + 1;
    for (; i < plain.size() && p[i] == oldchar_ && len < rle_max_run; ++i) ++len;
    buffered_ = len - 1;
    close_run(out);
    pending_ = false;
  }
  const std::size_t start = out.size();
  out.resize(start + rle_coded_bound(plain.size() - i));
  out.resize(start + compress_pack(plain.substr(i), out.data() + start));
}

}  // namespace orv
