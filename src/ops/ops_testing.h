// Test fixture pieces for the operations: the directory fixture of io/io_testing.h with
// each operation as one call, on the operation environment of ops/op_rig.h.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "format/heads.h"
#include "io/io_testing.h"
#include "ops/op_rig.h"
#include "ops/operations.h"
#include "ops/salvage.h"

namespace orv::testing {

namespace fs = std::filesystem;

// Offsets of the fields of a container written by encode (its signature is 76 bytes).
namespace container_fields {
constexpr std::size_t signature_size = 76;
// One byte stands before the signature, which puts the version at 77, the file head at 81 and the
// name at 84.
constexpr std::size_t version_offset = 1 + signature_size;
constexpr std::size_t filehead_offset = version_offset + 4;
// The name follows its length byte and a two-byte checksum, as empty_container() writes them.
constexpr std::size_t name_offset = filehead_offset + 3;
constexpr std::size_t plain_size_bytes = 4;
constexpr std::size_t pool_size_bytes = 4;
constexpr std::size_t count_bytes = 2;
constexpr std::size_t sizereal_bytes = 4;
constexpr std::size_t datetime_bytes = 4;
constexpr std::size_t description_length_bytes = 2;
}  // namespace container_fields

// Low byte first: 2C 01 gives 300. Without the casts a byte of 80 or more could be taken as
// negative and spoil the sum. `s` must reach at least to at + 1.
inline std::uint32_t le16(const std::string& s, std::size_t at) {
  return static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8);
}

// Where each field of a container starts, the packs found by following their lengths.
struct Layout {
  // All are offsets from the start of the container except description_length and size, which are
  // byte counts.
  std::size_t plain_size = 0, mainhead = 0, count = 0, first_pack = 0, addhead = 0, description = 0,
              description_length = 0, size = 0;
  std::vector<std::size_t> packs;
};

// Needs a whole container with sound lengths, as nothing is checked against the end of `c`; take
// the layout before damaging a copy.
inline Layout container_layout(const std::string& c) {
  using namespace container_fields;
  Layout l;
  const std::size_t name_length = static_cast<unsigned char>(c[filehead_offset]);
  // The stored name takes two bytes for each character. For `plain.txt`, 9 characters, the plain
  // size is at 84 + 18 = 102, the main head at 106, the count at 110 and the first pack at 112.
  l.plain_size = name_offset + 2 * name_length;
  l.mainhead = l.plain_size + plain_size_bytes;
  l.count = l.mainhead + pool_size_bytes;
  l.first_pack = l.count + count_bytes;
  std::size_t pos = l.first_pack;
  for (std::uint32_t i = 0; i < le16(c, l.count); ++i) {
    l.packs.push_back(pos);
    // A pack head begins with the stored length of its pack, so head plus length leads to the next
    // one. After the last pack, `pos` is the add head.
    pos += packhead_size + le16(c, pos);
  }
  l.addhead = pos;
  l.description = pos + addhead_fixed_size;
  // The length field is the last of the add head's fixed part, behind the real size and the date
  // and time.
  l.description_length = le16(c, pos + sizereal_bytes + datetime_bytes);
  l.size = c.size();
  return l;
}

// Each operation becomes one call that gives an Outcome and leaves its Fault in the harness. The
// stream flags and the stored name are read from the harness, so a test sets them there before the
// call.
class OpsTest : public FilesTest {
 protected:
  Outcome encode(Harness& h, std::string in, std::string out, std::string login = "User",
                 std::string password = "Secret", std::string vlsi = "",
                 std::string description = "notes") {
    EncodeRequest r{in,
                    out,
                    {login, password, vlsi},
                    description,
                    h.stored_name,
                    h.stdin_input,
                    h.stdout_output};
    const Result<Encoded> result = orv::encode(h.env, r);
    // After a Fault these hold what the caller passed; after a success, the code and login the
    // container really opens with.
    last_vlsi_ = result ? result->credentials.code : vlsi;
    last_login_ = result ? result->credentials.login : login;
    return outcome_of(h, result);
  }

  // `out` gets the name decode wrote when it is given none.
  Outcome decode(Harness& h, std::string in, std::string& out, std::string vlsi,
                 std::string login = "user", std::string password = "secret") {
    return run_decode(h, in, out, vlsi, login, password, false, false);
  }

  Outcome test(Harness& h, std::string in, std::string vlsi, std::string login = "user",
               std::string password = "secret") {
    // Only fills the parameter: in test mode run_decode() leaves it as it is.
    std::string out;
    return run_decode(h, in, out, vlsi, login, password, true, false);
  }

  Outcome salvage(Harness& h, std::string in, std::string& out, std::string vlsi,
                  SalvageReport& report, std::string login = "user",
                  std::string password = "secret") {
    Outcome o = run_decode(h, in, out, vlsi, login, password, false, true);
    // Without a report, as after a Fault, the caller gets a default one and not what an earlier
    // call left there.
    report = o.salvage.value_or(SalvageReport{});
    return o;
  }

  Outcome test_salvage(Harness& h, std::string in, std::string vlsi, SalvageReport& report,
                       std::string login = "user", std::string password = "secret") {
    std::string out;
    Outcome o = run_decode(h, in, out, vlsi, login, password, true, true);
    report = o.salvage.value_or(SalvageReport{});
    return o;
  }

  Outcome info(Harness& h, std::string in) {
    // The qualified name is needed, since inside the class `info` finds this method first.
    return outcome_of(h, orv::info(h.env, InfoRequest{in, h.stdin_input}));
  }

  Outcome run_decode(Harness& h, const std::string& in, std::string& out, const std::string& vlsi,
                     const std::string& login, const std::string& password, bool test,
                     bool salvage) {
    // Filled by position, so the order must stay that of DecodeRequest's fields; swapping two
    // neighbouring flags would still compile. before_commit stays empty.
    DecodeRequest r{in,   out,    {login, password, vlsi}, h.stdin_input, h.stdout_output,
                    test, salvage};
    const Result<Decoded> result = orv::decode(h.env, r);
    // After a success `out` is the name written, which matters when it was passed empty; after a
    // Fault it is the output name the Fault carries.
    if (!test) out = result ? result->facts.plain : result.fault().output;
    return outcome_of(h, result);
  }

  std::string last_vlsi_;
  std::string last_login_;
};

}  // namespace orv::testing
