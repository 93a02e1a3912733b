/*
 * Keeps one running stream per object: init stores the key's low 16 bits, and each later byte
 * advances counter and state once.
 */
#include "codec/tcd05_testing.h"

#include "codec/tcd05_stream.h"
#include "text/text.h"

namespace orv {

unsigned char Tcd05::next_keystream() {
  // Matters for the first byte only, when a raw state below 256 may still be stored.
  code_ = tcd05_floor(code_);
  ++count_;
  code_ = tcd05_floor((code_ ^ static_cast<std::uint32_t>(count_)) & tcd05_state_mask);
  return static_cast<unsigned char>(code_);
}

std::string Tcd05::tcd05(std::string_view inputbyte, std::int64_t curkey) {
  if (iequals(inputbyte, tcd05_init_command)) {
    count_ = 0;
    code_ = tcd05_key_state(curkey);
    return std::string(tcd05_init_reply);
  }
  std::string out(inputbyte);
  for (char& c : out) c = static_cast<char>(next_keystream() - static_cast<unsigned char>(c));
  return out;
}

}  // namespace orv
