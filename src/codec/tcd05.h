// The packs' byte cipher: a 16-bit state started from the key and advanced by a byte
// counter gives one keystream byte per data byte; output = keystream − input (mod 256),
// so the same transformation deciphers what it enciphered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

// The state that replaces one whose high byte is zero. Containers depend on this value.
inline constexpr std::uint16_t crc_default = 0xBB3D;

// Starts the stream from the low 16 bits of `key` and transforms data[0..n) in place.
// The per-byte form it is held to is Tcd05 in codec/tcd05_testing.h.
void tcd05_cipher_block(std::int64_t key, char* data, std::size_t n);

// One pack's keystream for a key. The stream restarts with every pack and depends only on
// the key and the position in the pack, so an operation computes it once and applies it
// to each pack. It holds the first `length` bytes, as many as the packs of the run can
// use: a small file needs a few, so its run does not build the whole 64 KiB.
class Tcd05Keystream {
 public:
  // The longest pack data a container can carry (its length field has 16 bits).
  static constexpr std::size_t max_length = 65535;

  // Computes the first `length` bytes of the stream (at most max_length).
  explicit Tcd05Keystream(std::int64_t key, std::size_t length = max_length);
  Tcd05Keystream(const Tcd05Keystream&) = default;
  Tcd05Keystream& operator=(const Tcd05Keystream&) = default;
  Tcd05Keystream(Tcd05Keystream&&) = default;
  Tcd05Keystream& operator=(Tcd05Keystream&&) = default;
  ~Tcd05Keystream();  // clears the key and the keystream

  // Transforms data[0..n) in place, as tcd05_cipher_block() with the key does. Data
  // longer than length() takes that slower form.
  void apply(char* data, std::size_t n) const;

  // Keystream byte j enciphers data byte j, for j below length().
  const unsigned char* bytes() const {
    return reinterpret_cast<const unsigned char*>(bytes_.data());
  }
  std::size_t length() const { return bytes_.size(); }

 private:
  std::int64_t key_;
  std::string bytes_;  // keystream byte j enciphers data byte j
};

}  // namespace orv
