#include <cstring>

#include "codec/rle.h"

namespace orv {
namespace {

constexpr int end_of_stream = -1;

// Decodes the token whose flag stood just before p[k]; returns the position after it.
// A token cut off by the end of the data yields nothing.
std::size_t decode_after_flag(const unsigned char* p, std::size_t k, std::size_t n, std::string& out) {
  if (k >= n) return n;
  if (p[k] == 0) {
    out += static_cast<char>(rle_flag);
    return k + 1;
  }
  if (k + 1 >= n) return n;
  out.append(p[k], static_cast<char>(p[k + 1]));
  return k + 2;
}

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

void RleExpander::expand_block(std::string_view coded, std::string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(coded.data());
  const std::size_t n = coded.size();
  std::size_t i = 0;
  if (has_count_) {
    if (n > 0) out.append(count_, static_cast<char>(p[0]));
    i = n > 0 ? 1 : 0;
  } else if (has_old_ && old_ == rle_flag) {
    i = decode_after_flag(p, 0, n, out);
  } else if (has_old_) {
    out += static_cast<char>(old_);
  }
  reset();
  while (i < n) {
    const void* flag = std::memchr(p + i, rle_flag, n - i);
    const std::size_t j = flag ? static_cast<std::size_t>(static_cast<const unsigned char*>(flag) - p) : n;
    out.append(coded.data() + i, j - i);
    if (j == n) break;
    i = decode_after_flag(p, j + 1, n, out);
  }
}

}  // namespace orv
