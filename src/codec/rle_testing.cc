/*
 * Run-length coders that take a stream in pieces of any size and hold back what the next byte may
 * still change: an open run when compressing, a literal or unfinished token when expanding. An
 * empty piece ends the stream, settles what is held and leaves the coder idle. The block calls
 * first settle what earlier pieces left open, then pass the rest to RleCompressor or RleExpander
 * as a whole stream.
 */
#include "codec/rle_testing.h"

#include <cstring>

namespace orv {
namespace {

// Outside 0..255, so step() can tell the end from a 00 byte, which after a flag stands for a
// literal flag.
constexpr int end_of_stream = -1;

// One finished run of 1..255 copies of c in its coded form.
void join_run(std::string& out, unsigned char c, std::size_t n) {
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

}  // namespace

std::string rlejoin(std::string_view s) {
  RleByteCompressor c;
  std::string out = c.rlec(s);
  return out + c.rlec("");
}

void RleByteCompressor::close_run(std::string& out) {
  join_run(out, oldchar_, buffered_ + 1);
  buffered_ = 0;
}

std::string RleByteCompressor::rlec(std::string_view ch) {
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
      // A full run closes even when b repeats it: the 256th 61 writes FE FF 61 and starts a new
      // run of one.
      close_run(out);
      oldchar_ = b;
    }
  }
  return out;
}

void RleByteCompressor::compress_block(std::string_view plain, std::string& out) {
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
  // Room for the longest coded form, cut back below to the bytes written.
  out.resize(start + rle_coded_bound(plain.size() - i));
  out.resize(start + RleCompressor::compress_pack(plain.substr(i), out.data() + start));
}

void RleByteExpander::step(int ch, std::string& out) {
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
    // old_ may now equal the flag, so has_count_ has to be tested first: FE FE FE is 254 copies of
    // FE.
    count_ = old_ = static_cast<unsigned char>(ch);
  } else {
    out += static_cast<char>(old_);
    has_old_ = ch != end_of_stream;
    old_ = static_cast<unsigned char>(ch);
  }
}

std::string RleByteExpander::rled(std::string_view ch) {
  std::string out;
  if (ch.empty()) step(end_of_stream, out);
  for (const char c : ch) step(static_cast<unsigned char>(c), out);
  return out;
}

void RleByteExpander::expand_block(std::string_view coded, std::string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(coded.data());
  std::size_t i = 0;
  // Resolve a token the per-byte calls left open, by feeding its missing bytes.
  while (i < coded.size() && (has_count_ || (has_old_ && old_ == rle_flag))) step(p[i++], out);
  // Writes a held literal ahead of the rest, or drops a token that coded was too short to finish.
  step(end_of_stream, out);
  RleExpander::expand_block(coded.substr(i), out);
}

}  // namespace orv
