#include <cstdint>
#include <cstring>

#include "codec/rle.h"

namespace orv {
namespace {

// Appends one run of 1..255 copies of c.
void append_run(std::string& out, unsigned char c, std::size_t n) {
  if (n >= rle_min_token_run) {
    out += static_cast<char>(rle_flag);
    out += static_cast<char>(n);
    out += static_cast<char>(c);
  } else if (c == rle_flag) {
    for (std::size_t k = 0; k < n; ++k) out.append({static_cast<char>(rle_flag), '\0'});
  } else {
    out.append(n, static_cast<char>(c));
  }
}

// Length of the run of p[i] starting at i, at most 255.
std::size_t run_length(const unsigned char* p, std::size_t i, std::size_t n) {
  std::size_t len = 1;
  while (i + len < n && p[i + len] == p[i] && len < rle_max_run) ++len;
  return len;
}

bool has_zero_byte(std::uint64_t v) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t highs = 0x8080808080808080ULL;
  return ((v - ones) & ~v & highs) != 0;
}

// True when none of p[0..7] is a flag or equal to the byte after it (reads p[0..8]).
bool window_plain(const unsigned char* p) {
  constexpr std::uint64_t flags = 0xFEFEFEFEFEFEFEFEULL;
  std::uint64_t here = 0;
  std::uint64_t next = 0;
  std::memcpy(&here, p, sizeof here);
  std::memcpy(&next, p + 1, sizeof next);
  return !has_zero_byte(here ^ next) && !has_zero_byte(here ^ flags);
}

bool starts_token(const unsigned char* p, std::size_t j, std::size_t n) {
  if (p[j] == rle_flag) return true;
  return j + 3 < n && p[j] == p[j + 1] && p[j] == p[j + 2] && p[j] == p[j + 3];
}

// First position from i that needs more than a literal copy: a flag, or a run of four.
std::size_t next_token(const unsigned char* p, std::size_t i, std::size_t n) {
  constexpr std::size_t window = 8;
  while (i < n) {
    if (i + window + 1 <= n && window_plain(p + i)) {
      i += window;
    } else if (starts_token(p, i, n)) {
      return i;
    } else {
      ++i;
    }
  }
  return n;
}

}  // namespace

std::string rlejoin(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t len = run_length(p, i, s.size());
    append_run(out, p[i], len);
    i += len;
  }
  return out;
}

void RleCompressor::close_run(std::string& out) {
  append_run(out, oldchar_, buffered_ + 1);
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

void RleCompressor::compress_block(std::string_view plain, std::string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(plain.data());
  const std::size_t n = plain.size();
  std::size_t i = 0;
  if (pending_) {
    std::size_t len = buffered_ + 1;
    for (; i < n && p[i] == oldchar_ && len < rle_max_run; ++i) ++len;
    append_run(out, oldchar_, len);
    pending_ = false;
    buffered_ = 0;
  }
  while (i < n) {
    const std::size_t j = next_token(p, i, n);
    out.append(plain.data() + i, j - i);
    if (j == n) break;
    const std::size_t len = run_length(p, j, n);
    append_run(out, p[j], len);
    i = j + len;
  }
}

}  // namespace orv
