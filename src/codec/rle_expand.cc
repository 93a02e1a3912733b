#include <cstring>

#include "codec/rle.h"

namespace orv {
namespace {

constexpr int end_of_stream = -1;
constexpr std::size_t first_room = 256;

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
    const std::size_t j = flag ? static_cast<std::size_t>(static_cast<const unsigned char*>(flag) - p) : n;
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
