// The container's five heads (mark, file, main, pack, add), written to a byte buffer and
// read back from a byte source in file order. Writers and readers mirror each other
// field by field; readers never trust a length they read and report a damaged head.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "codec/random_source.h"

namespace orv {

// Plain bytes per pack; the last pack holds the rest (1..16384).
inline constexpr std::int64_t pack_plain_size = 16384;
// The pack count field has 16 bits.
inline constexpr std::int64_t max_pack_count = 65535;
inline constexpr std::int64_t max_plain_size = max_pack_count * pack_plain_size;
// The most a full pack can grow to under run-length coding (7 bytes per 4).
inline constexpr std::uint32_t max_coded_pack = 28672;
// Description lengths above this are taken as damage (the length field is read signed
// by older readers, and no writer of ours stores more).
inline constexpr std::size_t max_description = 32767;

inline constexpr std::size_t mainhead_size = 6;
inline constexpr std::size_t packhead_size = 4;
inline constexpr std::size_t addhead_fixed_size = 12;

// Where the fields a reader looks for stand, for readers that search damaged bytes.
// The mark head: the signature follows its length byte, and the version record of this
// size follows the signature.
inline constexpr std::size_t markhead_signature_at = 1;
inline constexpr std::size_t version_record_size = 4;
// The file head without its name: length (1), name checksum (2), plain size (4).
inline constexpr std::size_t filehead_fixed_size = 7;
// The pack head: data length (2), then the CRC (2).
inline constexpr std::size_t packhead_crc_at = 2;
// The add head: container size (4), date and time (4), description length (2) and its
// checksum (2).
inline constexpr std::size_t addhead_description_length_at = 8;

// A container being read, front to back.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Replaces `out` with the next `n` bytes. False when the source ended or failed first;
  // `out` then holds what could be read.
  virtual bool read(std::size_t n, std::string& out) = 0;
  // Moves past the next `n` bytes. False when fewer remain (the source is then at its end).
  virtual bool skip(std::uint64_t n) = 0;
};

// A ByteSource over bytes in memory (tests, fuzzing).
class StringSource : public ByteSource {
 public:
  explicit StringSource(std::string_view data) : data_(data) {}
  bool read(std::size_t n, std::string& out) override;
  bool skip(std::uint64_t n) override;
  std::size_t position() const { return pos_; }

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
};

// Number of packs for a plain file of `size` bytes (0 for an empty file).
std::int64_t pack_count(std::int64_t size);

// The name the file head stores: the path after its last "/" or "\".
std::string filehead_name(std::string_view pathfile);

// Writers: each appends one whole head to `out`.
void save_markhead(std::string& out, std::string_view signature, std::string_view version);
void save_filehead(std::string& out, std::string_view pathfile, std::uint32_t filesize,
                   RandomSource& rnd);
void save_mainhead(std::string& out, std::uint32_t size, std::uint32_t count);
void save_packhead(std::string& out, std::uint32_t sizepack, std::uint32_t crcpack);
// `datec` is the clock's mm-dd-yyyy, `timec` its hh:mm:ss. The description must not be
// longer than max_description.
void save_addhead(std::string& out, std::uint32_t sizereal, std::string_view datec,
                  std::string_view timec, std::string_view description);

// Readers: each consumes one head and returns true when it was read whole and sound.
// On false the outputs are the empty / zero values and the source may be anywhere.

// `version` is the stored version as text ("" when the head is cut short).
bool load_markhead(ByteSource& in, std::string& version);
// False when the head is cut short or the stored name fails its checksum; the name is then
// "" and the size 0.
bool load_filehead(ByteSource& in, std::string& ofilename, std::uint32_t& ofilesize);
bool load_mainhead(ByteSource& in, std::uint32_t& sizepool, std::uint32_t& count);
// False also for a pack length above max_coded_pack, which no writer produces.
bool load_packhead(ByteSource& in, std::uint32_t& sizepack, std::uint32_t& crcpack);
// Date as dd.mm.yyyy, time as hh:mm:ss. False also for a description length above
// max_description. The description checksum is read past, not compared.
bool load_addhead(ByteSource& in, std::uint32_t& sizereal, std::string& datec, std::string& timec,
                  std::string& description);

}  // namespace orv
