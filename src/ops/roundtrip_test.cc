/*
 * Encodes data into a container, then decodes or tests it with the code that encoding left in
 * last_vlsi_, checking that the bytes come back unchanged and that login, password and code work
 * in other spellings. The generators supply data that suits or strains run-length coding. An
 * encode has to run before last_vlsi_ is used, and a later encode writes it again.
 */
#include <gtest/gtest.h>

#include <string>

#include "ops/ops_testing.h"
#include "ops/vlsi.h"
#include "text/text.h"

namespace orv {
namespace {

using testing::Harness;
using testing::OpsTest;
using testing::read_file;
using testing::write_file;

std::string text_data(std::size_t n) {
  const std::string line = "The quick brown fox jumps over the lazy dog. 0123456789\r\n";
  std::string s;
  while (s.size() < n) s += line;
  s.resize(n);
  return s;
}

// Run lengths climb from 1 to 600 and start over, so many exceed the 255 that one count byte can
// hold. The byte value is run * 7 cut to eight bits: run 37 gives 259, stored as 3.
std::string runs_data(std::size_t n) {
  std::string s;
  for (std::size_t run = 1; s.size() < n; run = run % 600 + 1) {
    s.append(run, static_cast<char>(run * 7));
  }
  s.resize(n);
  return s;
}

std::string flag_data(std::size_t n) {
  std::string s = testing::random_bytes(n, 9);
  // The low bit of each random byte picks 0xFE, the byte that introduces a coded run, or 0x00, so
  // flag bytes turn up both alone and in short runs.
  for (auto& c : s) c = (static_cast<unsigned char>(c) & 1) ? '\xFE' : '\x00';
  // Long stretches of each value too.
  for (std::size_t i = 0; i + 700 < n; i += 5000)
    s.replace(i, 700, 700, (i / 5000) % 2 ? '\xFE' : '\0');
  return s;
}

struct Kind {
  const char* name;
  std::string (*make)(std::size_t);
};

// Seeding with the size makes the bytes repeatable from run to run, yet different for each size.
std::string random_data(std::size_t n) {
  return testing::random_bytes(n, static_cast<std::uint32_t>(n));
}

TEST_F(OpsTest, EveryKindAndSizeComesBackByteForByte) {
  const Kind kinds[] = {
      {"random", random_data}, {"text", text_data}, {"runs", runs_data}, {"00/FE", flag_data}};
  // A full pack holds 16384 bytes, so these sizes fall just below, on and just above that limit.
  // The largest makes 192 full packs and a last one of 77 bytes.
  const std::size_t sizes[] = {1, 2, 16383, 16384, 16385, 3 * 16384 + 1, 3 * 1024 * 1024 + 77};
  for (const auto& kind : kinds) {
    for (std::size_t size : sizes) {
      SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(size));
      const std::string plain = kind.make(size);
      write_file(path("plain.bin"), plain);
      Harness enc;
      const auto e = encode(enc, path("plain.bin"), path("c.orv"));
      ASSERT_EQ(e.retf, 0);
      ASSERT_EQ(e.ret, ret_done);
      Harness dec;
      std::string out = path("back.bin");
      const auto d = decode(dec, path("c.orv"), out, last_vlsi_);
      ASSERT_EQ(d.retf, 0);
      EXPECT_EQ(d.ret, ret_done);
      // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of data.
      EXPECT_TRUE(read_file(out) == plain);
      Harness tst;
      EXPECT_EQ(test(tst, path("c.orv"), last_vlsi_).retf, 0);
    }
  }
}

TEST_F(OpsTest, LoginAndPasswordInAnyCaseOpenTheContainer) {
  write_file(path("p.txt"), text_data(40000));
  Harness enc;
  ASSERT_EQ(encode(enc, path("p.txt"), path("c.orv"), "MiXeD", "PassWORD").retf, 0);
  EXPECT_EQ(last_login_, "mixed");  // a new code lower-cases the login in place
  for (auto [login, password] : {std::pair{"mixed", "password"}, std::pair{"MIXED", "PASSWORD"},
                                 std::pair{"mIxEd", "pAsSwOrD"}}) {
    Harness dec;
    std::string out = path("back.txt");
    const Result<Decoded> r =
        orv::decode(dec.env, DecodeRequest{path("c.orv"), out, {login, password, last_vlsi_}});
    const int retf = r ? 0 : r.fault().flag;
    // Has to stop the test on failure, since the lines below read credentials that exist only in a
    // successful result.
    ASSERT_EQ(retf, 0) << login;
    const std::string& l = r->credentials.login;
    const std::string& p = r->credentials.password;
    EXPECT_EQ(l, lcase(login));
    EXPECT_EQ(p, lcase(password));
    EXPECT_EQ(read_file(out), text_data(40000));
  }
}

TEST_F(OpsTest, SuppliedCodeIsKeptAndOnlyItsRandEntersTheKey) {
  write_file(path("p.bin"), testing::random_bytes(50000, 3));
  Harness make;
  ASSERT_EQ(encode(make, path("p.bin"), path("first.orv"), "Boss", "Hunter2").retf, 0);
  // Copied because the second encode writes last_vlsi_ again, and the two are compared afterwards.
  const std::string code = last_vlsi_;
  Harness again;
  const auto e = encode(again, path("p.bin"), path("second.orv"), "Boss", "HUNTER2", code);
  ASSERT_EQ(e.retf, 0);
  EXPECT_EQ(last_vlsi_, code);
  EXPECT_EQ(last_login_, "Boss");  // kept as typed with a supplied code
  Harness dec;
  std::string out = path("back.bin");
  ASSERT_EQ(decode(dec, path("second.orv"), out, code, "boss", "hunter2").retf, 0);
  EXPECT_EQ(read_file(out), testing::random_bytes(50000, 3));
}

TEST_F(OpsTest, CodeTypedInLowerCaseWithBlanksIsNormalisedAndWorks) {
  write_file(path("p.txt"), "hello");
  Harness enc;
  ASSERT_EQ(encode(enc, path("p.txt"), path("c.orv")).retf, 0);
  std::string typed = "  " + lcase(last_vlsi_) + " ";
  Harness tst;
  DecodeRequest request{path("c.orv"), "", {"user", "secret", typed}};
  // Test mode checks the container without writing a file, so the output path above can stay
  // empty.
  request.test = true;
  const Result<Decoded> r = orv::decode(tst.env, request);
  const int retf = r ? 0 : r.fault().flag;
  EXPECT_EQ(retf, 0);
  typed = r->credentials.code;
  EXPECT_EQ(typed, last_vlsi_);
}

TEST_F(OpsTest, LoginWhoseChecksumReaches10000OpensItsOwnContainer) {
  const std::string long_login(90, 'z');  // checksum 90 * 122 = 10980
  write_file(path("p.txt"), "data");
  Harness enc;
  ASSERT_EQ(encode(enc, path("p.txt"), path("c.orv"), long_login, "secret").retf, 0);
  // The code starts with the checksum's last four digits: 10980 loses its leading 1 and becomes
  // 0980.
  EXPECT_EQ(last_vlsi_.substr(0, 4), "0980");
  Harness dec;
  std::string out = path("back.txt");
  EXPECT_EQ(decode(dec, path("c.orv"), out, last_vlsi_, long_login).retf, 0);
  Harness tst;
  EXPECT_EQ(test(tst, path("c.orv"), last_vlsi_, long_login).retf, 0);
}

}  // namespace
}  // namespace orv
