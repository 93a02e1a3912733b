#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "codec/rle.h"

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

// Length of the run of p[i] starting at i, at most 255; eight bytes per step.
std::size_t run_length(const unsigned char* p, std::size_t i, std::size_t n) {
  const std::size_t limit = std::min(n - i, rle_max_run);
  const std::uint64_t same = byte_ones * p[i];
  std::size_t len = 1;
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

// Sixteen positions per step in the compiler's vector extension (GCC and Clang); each
// lane of a comparison is all ones or zero, read back as two words.
using Bytes16 = unsigned char __attribute__((vector_size(16)));
constexpr std::size_t step = sizeof(Bytes16);

Bytes16 load16(const unsigned char* p) {
  Bytes16 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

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
std::size_t next_token(const unsigned char* p, std::size_t i, std::size_t n) {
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

// The coded form of a whole stream from the idle state, end included.
std::size_t code_stream(const unsigned char* p, std::size_t n, unsigned char* out) {
  std::size_t o = 0;
  std::size_t i = 0;
  while (i < n) {
    const std::size_t j = next_token(p, i, n);
    std::memcpy(out + o, p + i, j - i);
    o += j - i;
    if (j == n) break;
    const std::size_t len = run_length(p, j, n);
    o += put_run(out + o, p[j], len);
    i = j + len;
  }
  return o;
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
                     reinterpret_cast<unsigned char*>(out));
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
