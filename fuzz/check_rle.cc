// The per-byte run-length coders on arbitrary bytes, and the whole-stream forms built on
// them. The first byte chooses where a stream switches from per-byte calls to the block
// form; the rest is the data.
#include <string>

#include "codec/rle.h"
#include "codec/rle_testing.h"
#include "fuzz_checks.h"

namespace orv::fuzz {
namespace {

std::string expand_per_byte(std::string_view coded, RleByteExpander& x) {
  std::string out;
  for (const char c : coded) out += x.rled(std::string_view(&c, 1));
  out += x.rled("");
  return out;
}

std::string compress_per_byte(std::string_view plain, RleByteCompressor& c) {
  std::string out;
  for (const char ch : plain) out += c.rlec(std::string_view(&ch, 1));
  out += c.rlec("");
  return out;
}

// Per-byte calls for the first `split` bytes, then the block form for the rest.
std::string expand_mixed(std::string_view coded, std::size_t split) {
  RleByteExpander x;
  std::string out;
  for (const char c : coded.substr(0, split)) out += x.rled(std::string_view(&c, 1));
  x.expand_block(coded.substr(split), out);
  return x.idle() ? out : std::string("\x01not idle");
}

std::string compress_mixed(std::string_view plain, std::size_t split) {
  RleByteCompressor c;
  std::string out;
  for (const char ch : plain.substr(0, split)) out += c.rlec(std::string_view(&ch, 1));
  c.compress_block(plain.substr(split), out);
  return c.idle() ? out : std::string("\x01not idle");
}

// Up to three 0xFE cost two bytes each and a run of four or more three bytes, so four
// plain bytes never take more than seven.
std::size_t coded_bound(std::size_t n) { return 7 * (n / 4) + 2 * (n % 4); }

std::string check_expander(std::string_view data, std::size_t split) {
  RleByteExpander x;
  const std::string reference = expand_per_byte(data, x);
  if (!x.idle()) return "expander not idle after the end of the stream";
  std::string out;
  RleExpander::expand_block(data, out);
  if (out != reference) return "expand_block differs from the per-byte expander";
  if (expand_mixed(data, split) != reference) return "a stream switched to the block form differs";
  return {};
}

std::string check_compressor(std::string_view data, std::size_t split) {
  RleByteCompressor c;
  const std::string coded = compress_per_byte(data, c);
  if (!c.idle()) return "compressor not idle after the end of the stream";
  if (coded.size() > coded_bound(data.size())) return "coded form longer than 7 bytes per 4";
  RleByteCompressor block;
  std::string out;
  block.compress_block(data, out);
  if (out != coded) return "compress_block differs from the per-byte compressor";
  if (compress_mixed(data, split) != coded) return "a stream switched to the block form differs";
  if (rlejoin(data) != coded) return "rlejoin differs from the compressor";
  RleByteExpander x;
  if (expand_per_byte(coded, x) != data) return "expand(compress(x)) != x";
  return {};
}

}  // namespace

std::string check_rle(std::string_view bytes) {
  if (bytes.empty()) return {};
  const std::string_view data = bytes.substr(1);
  const std::size_t split = static_cast<unsigned char>(bytes[0]) % (data.size() + 1);
  if (std::string fault = check_expander(data, split); !fault.empty()) return fault;
  return check_compressor(data, split);
}

}  // namespace orv::fuzz
