// The worked example of docs/format.md: the encoder must write exactly the bytes of its
// hex dump, and decode, test and info must read them back to the documented values.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "codec/checksum.h"
#include "codec/crc16.h"
#include "codec/random_source_testing.h"
#include "format/datetime_testing.h"
#include "format/version.h"
#include "io/log_sink.h"
#include "ops/op_common.h"
#include "ops/op_env.h"
#include "ops/operations.h"
#include "ops/status.h"
#include "ops/vlsi.h"
#include "params/named_parameters.h"
#include "params/result_record.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// The example's inputs, as docs/format.md states them.
constexpr std::string_view plain_text = "aaaa\n";
constexpr std::string_view plain_name = "a.txt";
constexpr std::string_view login_text = "alice";
constexpr std::string_view password_text = "secret1";
constexpr std::string_view vlsi_text = "051002 193408 VL27EB42D-QC 55627";
constexpr std::string_view description_text = "demo";
constexpr std::string_view clock_date = "12-21-2026";
constexpr std::string_view clock_time = "10:26:08";
// Every name-encoding draw alternates between these: multipliers 4 and 12.
constexpr double draw_high = 0.25;
constexpr double draw_low = 0.75;

// The repository root, found from this file's own path (src/ops/format_doc_test.cc).
fs::path repo_root() { return fs::path(__FILE__).parent_path().parent_path().parent_path(); }

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool is_hex_byte(std::string_view token) {
  return token.size() == 2 && std::isxdigit(static_cast<unsigned char>(token[0])) &&
         std::isxdigit(static_cast<unsigned char>(token[1]));
}

// The bytes of the page's one ```hexdump block: each line is an offset, up to sixteen
// two-digit bytes, then "|" and the printable column, which is ignored. A line whose
// offset disagrees with the bytes before it makes the dump invalid ("").
std::string parse_hexdump(std::string_view page) {
  const std::string_view open = "```hexdump\n";
  const auto start = page.find(open);
  if (start == std::string_view::npos) return {};
  const auto body = start + open.size();
  const auto end = page.find("```", body);
  if (end == std::string_view::npos) return {};
  std::istringstream lines(std::string(page.substr(body, end - body)));
  std::string bytes;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line.substr(0, line.find('|')));
    std::string offset;
    if (!(words >> offset)) continue;
    if (std::stoul(offset, nullptr, 16) != bytes.size()) return {};
    for (std::string token; words >> token;) {
      if (!is_hex_byte(token)) return {};
      bytes.push_back(static_cast<char>(std::stoi(token, nullptr, 16)));
    }
  }
  return bytes;
}

// The dump in the page's form, for pasting when the encoder's bytes have changed.
std::string format_hexdump(std::string_view bytes) {
  std::string out;
  char cell[24];
  for (std::size_t row = 0; row < bytes.size(); row += 16) {
    std::snprintf(cell, sizeof cell, "%04zX ", row);
    out += cell;
    std::string printable;
    for (std::size_t i = row; i < row + 16; ++i) {
      if (i < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        std::snprintf(cell, sizeof cell, " %02X", byte);
        printable += (byte >= 0x20 && byte < 0x7F) ? static_cast<char>(byte) : '.';
      } else {
        std::snprintf(cell, sizeof cell, "   ");
      }
      out += cell;
    }
    out += "  |" + printable + "|\n";
  }
  return out;
}

class FormatDocExample : public ::testing::Test {
 protected:
  void SetUp() override {
    dump_ = parse_hexdump(read_file(repo_root() / "docs" / "format.md"));
    char pattern[] = "/tmp/orv-format-doc-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The flag of `result` (retf::ok for a value), its fault's detail in `error`.
  template <class T>
  int flag_of(const Result<T>& result, std::string& error) {
    error = result ? std::string() : result.fault().detail;
    return result ? retf::ok : result.fault().flag;
  }

  std::string dump_;
  fs::path dir_;
  MemoryLog log_;
  NoEvents events_;
  ScriptedRandom random_{{draw_high, draw_low}};
  FixedClock clock_{std::string(clock_date), std::string(clock_time)};
  OpEnv env_{log_, events_, random_, clock_};
};

TEST_F(FormatDocExample, PageHoldsAHexDump) {
  // 81 bytes of mark head, 17 of file head, 6 of main head, one pack and the add head.
  EXPECT_GT(dump_.size(), 81u + 17u + 6u + 4u + 12u);
}

TEST_F(FormatDocExample, EncoderWritesTheDumpedBytes) {
  const fs::path plain = dir_ / plain_name;
  write_file(plain, plain_text);
  std::string login(login_text), password(password_text), vlsi(vlsi_text);
  std::string filein = plain.string(), fileout = (dir_ / "a.orv").string();
  std::string description(description_text), error;
  const Result<Encoded> r =
      encode(env_, EncodeRequest{filein, fileout, {login, password, vlsi}, description});
  const int retf = flag_of(r, error);
  ASSERT_EQ(retf, retf::ok) << error;
  vlsi = r->credentials.code;
  EXPECT_EQ(vlsi, vlsi_text) << "a supplied 32-character code is used unchanged";
  const std::string written = read_file(fileout);
  EXPECT_EQ(written, dump_) << "the encoder now writes:\n" << format_hexdump(written);
}

TEST_F(FormatDocExample, DecodeGivesThePlainFileBack) {
  const fs::path container = dir_ / "a.orv";
  write_file(container, dump_);
  std::string login = "ALICE", password = "Secret1", vlsi = " " + std::string(vlsi_text);
  std::string filein = container.string(), fileout = (dir_ / "restored").string(), error;
  const Result<Decoded> r = decode(env_, DecodeRequest{filein, fileout, {login, password, vlsi}});
  const int retf = flag_of(r, error);
  ASSERT_EQ(retf, retf::ok) << error;
  const std::string report = result_record(r->facts, &r->credentials.code, &r->credentials.login);
  EXPECT_EQ(read_file(fileout), plain_text);
  EXPECT_EQ(parameter_value(report, "FILE_DECODE"),
            fileout);  // the name written, not the one stored
  EXPECT_EQ(parameter_value(report, "DATE"), "21.12.2026");
  EXPECT_EQ(parameter_value(report, "TIME"), "10:26:08");
}

TEST_F(FormatDocExample, WrongPasswordWithTheSameChecksumFailsAtThePackCrc) {
  // "secert1" swaps two letters: same additive checksum, other CRC, other key.
  const fs::path container = dir_ / "a.orv";
  write_file(container, dump_);
  std::string login(login_text), password = "secert1", vlsi(vlsi_text);
  std::string filein = container.string(), fileout = (dir_ / "restored").string(), error;
  const Result<Decoded> r = decode(env_, DecodeRequest{filein, fileout, {login, password, vlsi}});
  const int retf = flag_of(r, error);
  EXPECT_EQ(retf, retf::auth_failed);
  EXPECT_FALSE(fs::exists(fileout));
  EXPECT_NE(std::find(log_.lines.begin(), log_.lines.end(), "Load Main_Head: Ok"), log_.lines.end())
      << "the credentials check passed; the pack CRC caught it";
}

TEST_F(FormatDocExample, InfoReadsTheDocumentedHeads) {
  const fs::path container = dir_ / "a.orv";
  write_file(container, dump_);
  std::string filein = container.string(), error;
  const Result<Info> r = info(env_, InfoRequest{filein});
  const int retf = flag_of(r, error);
  ASSERT_EQ(retf, retf::ok) << error;
  const std::string report = result_record(r->facts);
  EXPECT_EQ(parameter_value(report, "FILE_DECODE"), plain_name);
  EXPECT_EQ(parameter_value(report, "DESCRIPTION"), description_text);
  EXPECT_EQ(parameter_value(report, "FILE_DECODE_SIZE"), "00000005");
  EXPECT_EQ(std::stoul(parameter_value(report, "FILE_ENCODE_SIZE"), nullptr, 16), dump_.size());
}

TEST_F(FormatDocExample, OneChangedPackByteFailsTheTest) {
  // The first pack's data starts after 81 + 17 + 6 bytes of heads and its 4-byte head.
  std::string damaged = dump_;
  ASSERT_GT(damaged.size(), 108u);
  damaged[108] = static_cast<char>(damaged[108] ^ 0x01);
  const fs::path container = dir_ / "a.orv";
  write_file(container, damaged);
  std::string login(login_text), password(password_text), vlsi(vlsi_text);
  std::string filein = container.string(), error;
  DecodeRequest request{filein, "", {login, password, vlsi}};
  request.test = true;
  const int retf = flag_of(decode(env_, request), error);
  EXPECT_EQ(retf, retf::auth_failed);
}

// The numbers the page's walk-through of the pack data shows.
TEST(FormatDocValues, CredentialsAndKeyOfTheExample) {
  std::int64_t login = 0, password = 0, rand = 0;
  std::string vlsi(vlsi_text);
  ASSERT_TRUE(vlsi_load(login, password, rand, vlsi));
  EXPECT_EQ(login, 510);
  EXPECT_EQ(password, 0x02B7);
  EXPECT_EQ(rand, 42);
  EXPECT_EQ(checksum(login_text, 0, 16), login);
  EXPECT_EQ(checksum(password_text, 0, 16), password);
  EXPECT_EQ(crc(password_text, 0), 0x8962);
  EXPECT_EQ(working_key(crc(password_text, 0), rand), 0x8938);
  EXPECT_EQ(checksum("secert1", 0, 16), password);
  EXPECT_EQ(crc("secert1", 0), 0x39D7);
}

// The page says which version records a reader takes for 3.00.
TEST(FormatDocVersion, RecordsThatReadBackAsThreeZeroZero) {
  struct Case {
    std::string_view bytes;
    bool accepted;
  };
  const Case cases[] = {
      {std::string_view("\x00\x00\x03\x00", 4), true},
      {std::string_view("\x00\x03\x83\x00", 4), true},   // status 7 has no word
      {std::string_view("\x9C\x40\x03\x00", 4), true},   // build 10000 is not shown
      {std::string_view("\x00\x01\x83\x00", 4), false},  // 3.00 Released
      {std::string_view("\x00\x04\x03\x00", 4), false},  // build 1
      {std::string_view("\x00\x00\x03\x10", 4), false},  // 3.10
  };
  for (const Case& c : cases) {
    EXPECT_EQ(version_matches(version_convert(c.bytes, "bin->ver")), c.accepted)
        << format_hexdump(c.bytes);
  }
}

}  // namespace
}  // namespace orv
