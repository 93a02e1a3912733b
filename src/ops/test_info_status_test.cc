/*
 * Pins down which status test and info give for a container damaged in one known place and, for
 * test, how far the log had got when the operation stopped. The fixture encodes a container and
 * keeps its bytes in memory; the damage cases patch or cut a copy, write it over c.orv and run one
 * operation on that path. The log position matters because different checks can return the same
 * status.
 */
#include <gtest/gtest.h>

#include <string>

#include "format/binfield.h"
#include "format/heads.h"
#include "ops/ops_testing.h"
#include "params/named_parameters.h"
#include "text/product.h"

namespace orv {
namespace {

using testing::Harness;
using testing::OpsTest;
using testing::read_file;
using testing::write_file;

class CheckStatus : public OpsTest {
 protected:
  void SetUp() override {
    OpsTest::SetUp();
    // 2 * 16384 + 3 is 32771 bytes: two full packs and a third of three bytes, hence the COUNT of
    // 3 in the expected log lines.
    write_file(path("plain.bin"), testing::random_bytes(2 * 16384 + 3, 11));
    Harness h;
    ASSERT_EQ(encode(h, path("plain.bin"), path("c.orv")).retf, 0);
    code_ = last_vlsi_;
    container_ = read_file(path("c.orv"));
  }
  void use(const std::string& bytes) { write_file(path("c.orv"), bytes); }
  // Replaces as many bytes as it is given, so a patch that ends inside the container moves no
  // later offset.
  std::string with(std::size_t at, std::string_view bytes) const {
    std::string c = container_;
    c.replace(at, bytes.size(), bytes);
    return c;
  }
  // These offsets hold only for a nine-character name such as plain.bin, which takes two bytes per
  // character: the pool size is at 106 and the first pack at 112. The six bytes between hold the
  // pool size (4) and the pack count (2).
  static constexpr std::size_t pool_at = 88 + 2 * 9;
  static constexpr std::size_t first_pack = 94 + 2 * 9;
  std::string code_;
  std::string container_;
};

TEST_F(CheckStatus, TestReportsEveryFlagAtItsCheck) {
  std::string damaged_pack = container_;
  // The 4 steps over the pack head, so the flipped bits lie in the pack data and the failure comes
  // from the pack's CRC.
  damaged_pack[first_pack + 4 + 10] ^= 0x11;
  std::string damaged_name = container_;
  damaged_name[85] ^= 0x01;
  struct Case {
    const char* what;
    std::string bytes;
    std::string password;
    int flag;
    // A prefix of the last line logged; nullptr means that nothing may be logged.
    const char* last_line;
  };
  // "sercet" has the letters of "secret" in another order, so it passes the checksum comparison
  // and fails only at the packs; "secreu" fails before them. Both give auth_failed, and only the
  // log tells them apart.
  const Case cases[] = {
      {"empty file", "", "secret", retf::input_missing, nullptr},
      {"password with the same checksum", container_, "sercet", retf::auth_failed,
       " --> COUNT:     3"},
      {"password with another checksum", container_, "secreu", retf::auth_failed, "FILE_IN_SIZE: "},
      {"damaged pack data", damaged_pack, "secret", retf::auth_failed, " --> COUNT:     3"},
      {"another version", with(80, "\x01"), "secret", retf::bad_version,
       "----------------------------- Load file"},
      {"damaged name", damaged_name, "secret", retf::damaged, "Load Mark_Head: Ok"},
      {"appended byte", container_ + "!", "secret", retf::damaged, " --> CRC_PACK          :"},
  };
  for (const auto& c : cases) {
    use(c.bytes);
    Harness h;
    EXPECT_EQ(test(h, path("c.orv"), code_, "USER", c.password).retf, c.flag) << c.what;
    if (c.last_line == nullptr) {
      EXPECT_TRUE(h.log.lines.empty()) << c.what;
    } else {
      // Has to be fatal: back() on an empty vector is undefined.
      ASSERT_FALSE(h.log.lines.empty()) << c.what;
      EXPECT_TRUE(h.log.lines.back().starts_with(c.last_line))
          << c.what << ": " << h.log.lines.back();
    }
  }
  EXPECT_EQ(listing(), (std::vector<std::string>{"c.orv", "plain.bin"}));  // test writes nothing
}

TEST_F(CheckStatus, TestLowerCasesTheCallersCredentials) {
  Harness h;
  const testing::Outcome o = test(h, path("c.orv"), code_, "USER", "SeCrEt");
  const int retf = o.retf;
  const int ret = o.ret;
  const std::string& login = o.credentials.login;
  const std::string& password = o.credentials.password;
  const std::string& report = o.record;
  EXPECT_EQ(retf, 0);
  EXPECT_EQ(ret, ret_done);
  EXPECT_EQ(login, "user");
  EXPECT_EQ(password, "secret");
  EXPECT_EQ(parameter_value(report, "LOGIN"), "user");
}

TEST_F(CheckStatus, TestOfAnEmptyFilesContainerDrawsNoBar) {
  write_file(path("empty.txt"), "");
  std::string c;
  ScriptedRandom rnd({0.5});
  save_markhead(c, product_banner, "3.00");
  save_filehead(c, "empty.txt", 0, rnd);
  save_mainhead(c, 0, 0);
  // The size stored in the add head is that of the finished file, so it includes the 12 bytes this
  // call appends with an empty description.
  save_addhead(c, static_cast<std::uint32_t>(c.size() + 12), "12-21-2024", "10:26:07", "");
  use(c);
  Harness h;
  EXPECT_EQ(test(h, path("c.orv"), code_).retf, 0);
  EXPECT_EQ(h.bar.dots(), 0);
  EXPECT_EQ(h.screen.transcript().size(), 1u);
}

TEST_F(CheckStatus, InfoReportsEveryFlagAtItsCheck) {
  std::string damaged_name = container_;
  damaged_name[85] ^= 0x01;
  const std::string not_container(300, 'x');
  struct Case {
    const char* what;
    std::string bytes;
    int flag;
  };
  // Info uses the pool size to skip the packs: 3 makes it look for the add head inside pack data,
  // 0xFFFFFFF0 beyond the end. In the description case, size() - 9 is the two-byte length followed
  // by seven bytes of text.
  const Case cases[] = {
      {"empty file", "", retf::input_missing},
      {"not a container", not_container, retf::bad_version},
      {"a few bytes", container_.substr(0, 5), retf::bad_version},
      {"damaged name", damaged_name, retf::damaged},
      {"appended byte", container_ + "!", retf::damaged},
      {"pool size too small", with(pool_at, le_field(3, 4)), retf::damaged},
      {"pool size past the end", with(pool_at, le_field(0xFFFFFFF0, 4)), retf::damaged},
      {"count past the end", with(pool_at + 4, le_field(65535, 2)), retf::damaged},
      {"description length above 32767", with(container_.size() - 9, le_field(40000, 2)),
       retf::damaged},
      {"cut in the add head", container_.substr(0, container_.size() - 3), retf::damaged},
  };
  for (const auto& c : cases) {
    use(c.bytes);
    Harness h;
    const auto o = info(h, path("c.orv"));
    EXPECT_EQ(o.retf, c.flag) << c.what;
    EXPECT_EQ(o.record, "") << c.what;
  }
}

TEST_F(CheckStatus, InfoIgnoresDamagedPackDataWhenTheHeadsAreIntact) {
  Harness intact;
  const auto a = info(intact, path("c.orv"));
  std::string damaged = container_;
  // The same flip makes test return auth_failed; info skips the packs unread, so its record must
  // not change.
  damaged[first_pack + 4 + 10] ^= 0x11;
  use(damaged);
  Harness h;
  const auto b = info(h, path("c.orv"));
  EXPECT_EQ(b.retf, 0);
  EXPECT_EQ(b.ret, ret_done);
  EXPECT_EQ(a.record, b.record);
  EXPECT_EQ(parameter_value(b.record, "FILE_DECODE"), "plain.bin");
}

}  // namespace
}  // namespace orv
