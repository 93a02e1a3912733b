// The version text reader and writer on arbitrary bytes: records are 4 bytes, and a
// record read as text and back is the same record.
#include <string>

#include "format/version.h"
#include "fuzz_checks.h"

namespace orv::fuzz {
namespace {

constexpr std::size_t record_size = 4;
constexpr std::size_t max_value = 255;

std::string to_bin(std::string_view text) { return version_convert(text, "ver->bin"); }
std::string to_ver(std::string_view record) { return version_convert(record, "bin->ver"); }

// A record made from text survives bin -> ver -> bin, and its text is then fixed.
std::string check_record(const std::string& record) {
  if (record.size() != record_size) {
    return "a record of " + std::to_string(record.size()) + " bytes";
  }
  const std::string text = to_ver(record);
  if (text.empty()) return "a made record has no text";
  if (to_bin(text) != record) return "bin -> ver -> bin changed the record";
  if (version_convert(text, " VER -> BIN ") != record) return "the method's case and blanks matter";
  return {};
}

}  // namespace

std::string check_version(std::string_view bytes) {
  const std::string record = to_bin(bytes);
  if (bytes.empty() || bytes.size() > max_value) {
    if (!record.empty() || !to_ver(bytes).empty()) return "an empty or overlong value converted";
    return {};
  }
  if (!record.empty()) {
    if (std::string fault = check_record(record); !fault.empty()) return fault;
  }
  const std::string text = to_ver(bytes);
  if (text.empty() != (bytes.size() != record_size)) return "bin -> ver accepts other than 4 bytes";
  if (text.empty()) return {};
  // Any 4 bytes give a text; when that text reads back, its record is a fixed point.
  const std::string normal = to_bin(text);
  return normal.empty() ? std::string() : check_record(normal);
}

}  // namespace orv::fuzz
