/*
 * Appends the heads to a string and parses them again from a ByteSource. The readers keep no
 * position of their own: each starts where the source stands, so they must be called in file
 * order, and the caller must consume a pack's data before asking for the next head. A failed
 * reader does not move the source back.
 */
#include "format/heads.h"

#include <algorithm>

#include "codec/checksum.h"
#include "codec/tcd04.h"
#include "format/binfield.h"
#include "format/datetime.h"
#include "format/version.h"

namespace orv {
namespace {

constexpr int checksum_bits = 16;
constexpr int word = 2;
constexpr int dword = 4;
constexpr std::size_t max_short_text = 255;  // one length byte

bool is_separator(char c) { return c == '/' || c == '\\'; }

std::uint32_t name_checksum(std::string_view text) {
  return static_cast<std::uint32_t>(checksum(text, 0, checksum_bits));
}

// Reads an unsigned little-endian field of `width` bytes.
bool read_number(ByteSource& in, int width, std::uint32_t& value) {
  std::string field;
  value = 0;
  if (!in.read(static_cast<std::size_t>(width), field)) return false;
  value = le_value(field, width);
  return true;
}

std::string decode_name(std::string_view coded) {
  std::string name;
  name.reserve(coded.size() / 2);
  // Each name character is stored as two coded bytes; an odd byte at the end would be ignored.
  for (std::size_t i = 0; i + 1 < coded.size(); i += 2) name += tcd04d(coded.substr(i, 2));
  return name;
}

}  // namespace

bool StringSource::read(std::size_t n, std::string& out) {
  // pos_ never passes the end of the data, so this subtraction cannot wrap.
  const std::size_t take = std::min(n, data_.size() - pos_);
  out.assign(data_.substr(pos_, take));
  pos_ += take;
  return take == n;
}

bool StringSource::skip(std::uint64_t n) {
  const std::size_t left = data_.size() - pos_;
  // Compared before the addition, so a huge n can neither wrap pos_ nor be cut by the cast.
  if (n > left) {
    pos_ = data_.size();
    return false;
  }
  pos_ += static_cast<std::size_t>(n);
  return true;
}

std::int64_t pack_count(std::int64_t size) {
  if (size <= 0) return 0;
  // Rounds up through the remainder, as adding 16383 first could overflow near the largest size.
  // 20000 gives 1 + 1 = 2.
  return size / pack_plain_size + (size % pack_plain_size > 0 ? 1 : 0);
}

std::string filehead_name(std::string_view pathfile) {
  std::string name;
  for (char c : pathfile) {
    if (is_separator(c)) {
      // Starting over at each separator leaves the last part; a path that ends in one gives "".
      name.clear();
    } else {
      name.push_back(c);
    }
  }
  return name;
}

void save_markhead(std::string& out, std::string_view signature, std::string_view version) {
  // Cut to what one length byte can state, so the length always matches the bytes that follow.
  const std::string_view sig = signature.substr(0, max_short_text);
  out.push_back(static_cast<char>(sig.size()));
  out.append(sig);
  out += version_convert(version, "ver->bin");
}

void save_filehead(std::string& out, std::string_view pathfile, std::uint32_t filesize,
                   RandomSource& rnd) {
  const std::string name = filehead_name(pathfile).substr(0, max_short_text);
  out.push_back(static_cast<char>(name.size()));
  // Length and checksum describe the plain name, not its coded form; load_filehead() therefore
  // doubles the length and decodes before it compares.
  out += le_field(name_checksum(name), word);
  out += tcd04(name, tcd04_encode_mode, rnd);
  out += le_field(filesize, dword);
}

void save_mainhead(std::string& out, std::uint32_t size, std::uint32_t count) {
  out += le_field(size, dword);
  out += le_field(count, word);
}

void save_packhead(std::string& out, std::uint32_t sizepack, std::uint32_t crcpack) {
  out += le_field(sizepack, word);
  out += le_field(crcpack, word);
}

void save_addhead(std::string& out, std::uint32_t sizereal, std::string_view datec,
                  std::string_view timec, std::string_view description) {
  // Cut before the length and checksum are taken, so both describe the text really stored.
  const std::string_view text = description.substr(0, max_description);
  out += le_field(sizereal, dword);
  out += format_date(datec, "fat");
  out += format_time(timec, "fat");
  out += le_field(static_cast<std::int64_t>(text.size()), word);
  out += le_field(name_checksum(text), word);
  out.append(text);
}

bool load_markhead(ByteSource& in, std::string& version) {
  version.clear();
  std::string field;
  if (!in.read(1, field)) return false;
  const auto s = static_cast<unsigned char>(field[0]);
  // The signature is passed over by its length, and its content is not compared.
  if (!in.skip(s) || !in.read(version_record_size, field)) return false;
  version = version_convert(field, "bin->ver");
  return true;
}

bool load_filehead(ByteSource& in, std::string& ofilename, std::uint32_t& ofilesize) {
  ofilename.clear();
  ofilesize = 0;
  std::uint32_t length = 0;
  std::uint32_t stored_checksum = 0;
  std::string coded;
  std::uint32_t size = 0;
  // The chain runs left to right and stops at the first short read; the length must be known
  // before the coded name can be read.
  const bool whole = read_number(in, 1, length) && read_number(in, word, stored_checksum) &&
                     in.read(2 * std::size_t{length}, coded) && read_number(in, dword, size);
  const std::string name = whole ? decode_name(coded) : std::string();
  if (!whole || name_checksum(name) != stored_checksum) return false;
  // The outputs are set only after the checksum matched, so until then they keep their empty
  // values.
  ofilename = name;
  ofilesize = size;
  return true;
}

bool load_mainhead(ByteSource& in, std::uint32_t& sizepool, std::uint32_t& count) {
  const bool whole = read_number(in, dword, sizepool) && read_number(in, word, count);
  // A source that ends after the first field has already filled sizepool, so both are reset.
  if (!whole) sizepool = count = 0;
  return whole;
}

bool load_packhead(ByteSource& in, std::uint32_t& sizepack, std::uint32_t& crcpack) {
  const bool whole = read_number(in, word, sizepack) && read_number(in, word, crcpack);
  // A 16-bit field can state up to 65535, so the tighter limit must be tested here.
  if (whole && sizepack <= max_coded_pack) return true;
  sizepack = crcpack = 0;
  return false;
}

bool load_addhead(ByteSource& in, std::uint32_t& sizereal, std::string& datec, std::string& timec,
                  std::string& description) {
  sizereal = 0;
  datec.clear();
  timec.clear();
  description.clear();
  std::uint32_t size = 0;
  std::string date;
  std::string time;
  std::uint32_t length = 0;
  std::uint32_t stored_checksum = 0;
  const bool fixed = read_number(in, dword, size) && in.read(std::size_t{2}, date) &&
                     in.read(std::size_t{2}, time) && read_number(in, word, length) &&
                     read_number(in, word, stored_checksum);
  // The length is tested before it is used, so no more than max_description bytes are ever
  // requested.
  if (!fixed || length > max_description || !in.read(length, description)) {
    // A short read leaves a partial text behind.
    description.clear();
    return false;
  }
  sizereal = size;
  datec = format_date(date, "refat");
  timec = format_time(time, "refat");
  return true;
}

}  // namespace orv
