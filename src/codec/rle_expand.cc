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

constexpr int end_of_stream = -1;
constexpr std::size_t first_room = 256;

constexpr std::size_t lane_bytes = bytes16_size;

// Bit k set where lane k holds the flag byte.
std::uint32_t flag_lanes(Bytes16 v) {
#if ORV_RLE_MASKS
  __m128i x;
  std::memcpy(&x, &v, sizeof x);
  return static_cast<std::uint32_t>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(rle_flag)))));
#else
  std::uint32_t mask = 0;
  for (std::size_t k = 0; k < lane_bytes; ++k) mask |= std::uint32_t{v[k] == rle_flag} << k;
  return mask;
#endif
}

// The coded pack read through the keystream: byte k is keystream[k] − coded[k].
struct Deciphered {
  const unsigned char* c;
  const unsigned char* ks;
  unsigned char at(std::size_t k) const { return static_cast<unsigned char>(ks[k] - c[k]); }
  Bytes16 at16(std::size_t k) const { return load16(ks + k) - load16(c + k); }
};

}  // namespace

void RleExpander::step(int ch, std::string& out) {
  if (!has_old_) {
    has_old_ = ch != end_of_stream;
    old_ = static_cast<unsigned char>(ch);
  } else if (has_count_) {
    if (ch != end_of_stream) out.append(count_, static_cast<char>(ch));
    reset();
  } else if (old_ == rle_flag && ch == 0) {
    out += static_cast<char>(rle_flag);
    has_old_ = false;
  } else if (old_ == rle_flag) {
    // The count arrives; at the end of the stream the lone flag is dropped.
    has_count_ = has_old_ = ch != end_of_stream;
    count_ = old_ = static_cast<unsigned char>(ch);
  } else {
    out += static_cast<char>(old_);
    has_old_ = ch != end_of_stream;
    old_ = static_cast<unsigned char>(ch);
  }
}

std::string RleExpander::rled(std::string_view ch) {
  std::string out;
  if (ch.empty()) step(end_of_stream, out);
  for (const char c : ch) step(static_cast<unsigned char>(c), out);
  return out;
}

// Literal stretches are found with memchr and copied whole; a run token is one fill. A
// token cut off by the end of the data yields nothing.
bool RleExpander::expand_pack(std::string_view coded, char* out, std::size_t cap,
                              std::size_t& written) {
  const auto* p = reinterpret_cast<const unsigned char*>(coded.data());
  const std::size_t n = coded.size();
  std::size_t o = 0;
  std::size_t i = 0;
  while (i < n) {
    const void* flag = std::memchr(p + i, rle_flag, n - i);
    const std::size_t j =
        flag ? static_cast<std::size_t>(static_cast<const unsigned char*>(flag) - p) : n;
    if (j - i > cap - o) return false;
    std::memcpy(out + o, p + i, j - i);
    o += j - i;
    if (j + 1 >= n) break;  // no flag left, or a lone flag at the end
    if (p[j + 1] == 0) {
      if (o == cap) return false;
      out[o++] = static_cast<char>(rle_flag);
      i = j + 2;
      continue;
    }
    if (j + 2 >= n) break;  // count without its byte
    const std::size_t count = p[j + 1];
    if (count > cap - o) return false;
    std::memset(out + o, p[j + 2], count);
    o += count;
    i = j + 3;
  }
  written = o;
  return true;
}

// Sixteen coded bytes a step are deciphered and stored whole as literals; the flag, found
// by one comparison, ends the step. A store may run past the bytes kept (the next ones
// overwrite them) but never past `cap`: the last few bytes of room go one at a time.
bool RleExpander::expand_pack_enciphered(const char* coded, std::size_t n,
                                         const unsigned char* keystream, char* out_chars,
                                         std::size_t cap, std::size_t& written) {
  const Deciphered d{reinterpret_cast<const unsigned char*>(coded), keystream};
  auto* out = reinterpret_cast<unsigned char*>(out_chars);
  std::size_t o = 0;
  std::size_t i = 0;
  while (i < n) {
    std::size_t j = i;  // the next flag, or n
    if (i + lane_bytes <= n && lane_bytes <= cap - o) {
      const Bytes16 v = d.at16(i);
      std::memcpy(out + o, &v, sizeof v);
      const std::uint32_t flags = flag_lanes(v);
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
    const unsigned char c = d.at(j + 2);
    if (cap - o >= count + lane_bytes) {
      const Bytes16 fill = Bytes16{} + c;
      for (std::size_t k = 0; k < count; k += lane_bytes)
        std::memcpy(out + o + k, &fill, sizeof fill);
    } else {
      std::memset(out + o, c, count);
    }
    o += count;
    i = j + 3;
  }
  written = o;
  return true;
}

void RleExpander::expand_block(std::string_view coded, std::string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(coded.data());
  std::size_t i = 0;
  // Resolve a token the per-byte calls left open, by feeding its missing bytes.
  while (i < coded.size() && (has_count_ || (has_old_ && old_ == rle_flag))) step(p[i++], out);
  step(end_of_stream, out);
  const std::string_view rest = coded.substr(i);
  const std::size_t start = out.size();
  for (std::size_t room = rest.size() + first_room;; room *= 2) {
    out.resize(start + room);
    std::size_t written = 0;
    if (expand_pack(rest, out.data() + start, room, written)) {
      out.resize(start + written);
      return;
    }
  }
}

}  // namespace orv
