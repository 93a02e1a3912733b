/*
 * Runs encode, decode, test and info over one two-pack container and compares the whole log, the
 * screen lines and the result records with fixed expectations. The fixture writes the plain file
 * and works out its pack CRCs; its helpers each build one section of a log, and join() strings the
 * sections together in the order a run must write them. Encode comes first in each test, because
 * the other operations read the container it wrote and open it with the code that the scripted
 * random source yields. Every run gets its own Harness, so its log and screen hold that run alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/crc16.h"
#include "ops/ops_testing.h"
#include "params/named_parameters.h"

namespace orv {
namespace {

using testing::Harness;
using testing::OpsTest;
using testing::write_file;
using Lines = std::vector<std::string>;

// 20000 bytes 'a': packs of 16384 and 3616 bytes, coded to 195 and 45 bytes.
class FullRunLog : public OpsTest {
 protected:
  // The base fixture is set up first, since path() names files in its directory. Each CRC starts
  // from 0 and covers the plain bytes of its own pack, so the second does not continue the first.
  void SetUp() override {
    OpsTest::SetUp();
    write_file(path("plain.txt"), std::string(20000, 'a'));
    crc1_ = std::to_string(crc(std::string(16384, 'a'), 0));
    crc2_ = std::to_string(crc(std::string(3616, 'a'), 0));
  }

  Lines auth() const {
    return {"----------------------------- Authentication", "VLSI:          " + code_,
            "VLSI_LOGIN:    447", "VLSI_PASSWORD: 646", "VLSI_RAND:     49"};
  }
  // `size` is the size of the operation's own input: 20000 for encode, 377 for the three that read
  // the container.
  Lines start(const std::string& op, const std::string& file, const std::string& size) const {
    return {op + " Starting...", "----------------------------- FILE_IN information",
            "FILE_IN:       " + file, "FILE_IN_SIZE:  " + size};
  }
  // SIZE_POOL is the sum of the coded packs, 195 + 45 = 240, without their heads.
  Lines load_heads() const {
    return {"----------------------------- Load file",
            "Load Mark_Head: Ok",
            "Load File_Head: Ok",
            " --> FILE_OUT:      plain.txt",
            " --> FILE_OUT_SIZE: 20000",
            "Load Main_Head: Ok",
            " --> SIZE_POOL: 240",
            " --> COUNT:     2"};
  }
  // `verb` is the only difference between the encoder's and the reader's pack lines, so one helper
  // holds both to the same sizes and CRCs.
  Lines packs(const std::string& verb) const {
    return {verb + " Pack 1: Ok",
            " --> SIZE_PACK_COMPRESS: 195",
            " --> SIZE_PACK_ORIGINAL: 16384",
            " --> CRC_PACK          : " + crc1_,
            verb + " Pack 2: Ok",
            " --> SIZE_PACK_COMPRESS: 45",
            " --> SIZE_PACK_ORIGINAL: 3616",
            " --> CRC_PACK          : " + crc2_};
  }
  // The clock gives 12-21-2024 10:26:07, but reading the container back shows the day first and
  // the second as 6: the odd second does not survive storing.
  Lines load_add() const {
    return {"Load Add_Head: Ok", " --> FILE_IN_SIZE: 377", " --> DATE_CREATE : 21.12.2024",
            " --> TIME_CREATE : 10:26:06", " --> DESCRIPTION : notes"};
  }
  static Lines join(std::initializer_list<Lines> parts) {
    Lines all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  }

  // The code the scripted draws of 0.5 make for user/secret: fillers 50, letters C, RAND 49.
  const std::string code_ = "044702 505050 VL50C849C-QC 50506";
  std::string crc1_;
  std::string crc2_;
};

TEST_F(FullRunLog, EncodeDecodeTestAndInfoWriteTheirLinesInOrder) {
  Harness enc;
  const auto e = encode(enc, path("plain.txt"), path("c.orv"));
  ASSERT_EQ(e.retf, 0);
  // The later steps open the container with code_, so a different draw has to stop the test here
  // and not show up as failed credentials.
  ASSERT_EQ(last_vlsi_, code_);
  const Lines save = {
      "----------------------------- Save file", "Save Mark_Head: Ok",       "Save File_Head: Ok",
      " --> FILE_IN:      " + path("plain.txt"), " --> FILE_IN_SIZE: 20000", "Save Main_Head: Ok"};
  // These lines follow the packs. Main_Head is logged a second time with its values, as the total
  // of 240 is known only after the last pack is coded.
  const Lines save_add = {
      "Save Add_Head: Ok",           " --> FILE_IN_SIZE: 377",   " --> DATE_CREATE : 12-21-2024",
      " --> TIME_CREATE : 10:26:07", " --> DESCRIPTION : notes", "Correct Main_Head: Ok",
      " --> SIZE_POOL: 240",         " --> COUNT:     2"};
  EXPECT_EQ(enc.log.lines, join({start("ENCODE", path("plain.txt"), "20000"), auth(), save,
                                 packs("Save"), save_add}));

  Harness dec;
  std::string out = path("back.txt");
  ASSERT_EQ(decode(dec, path("c.orv"), out, code_).retf, 0);
  EXPECT_EQ(dec.log.lines, join({start("DECODE", path("c.orv"), "377"), auth(), load_heads(),
                                 packs("Load"), load_add()}));

  // Test must log what decode logs, apart from the operation's name in the first line.
  Harness tst;
  ASSERT_EQ(test(tst, path("c.orv"), code_).retf, 0);
  EXPECT_EQ(tst.log.lines, join({start("TEST", path("c.orv"), "377"), auth(), load_heads(),
                                 packs("Load"), load_add()}));

  // Info logs neither an authentication section nor pack lines: it takes no credentials and skips
  // the pack data.
  Harness inf;
  ASSERT_EQ(info(inf, path("c.orv")).retf, 0);
  EXPECT_EQ(inf.log.lines, join({start("INFO", path("c.orv"), "377"), load_heads(), load_add()}));
}

TEST_F(FullRunLog, ScreenLinesNameTheFiles) {
  Harness enc;
  ASSERT_EQ(encode(enc, path("plain.txt"), path("c.orv")).retf, 0);
  Harness dec;
  std::string out = path("back.txt");
  ASSERT_EQ(decode(dec, path("c.orv"), out, code_).retf, 0);
  Harness tst;
  ASSERT_EQ(test(tst, path("c.orv"), code_).retf, 0);
  Harness inf;
  ASSERT_EQ(info(inf, path("c.orv")).retf, 0);
  EXPECT_EQ(enc.screen.transcript().front(),
            "Encoding file `" + path("plain.txt") + "` to `" + path("c.orv") + "`");
  EXPECT_EQ(dec.screen.transcript().front(),
            "Decoding file `" + path("c.orv") + "` to `" + path("back.txt") + "`");
  EXPECT_EQ(tst.screen.transcript().front(), "Test file `" + path("c.orv") + "`");
  // The whole transcript is compared, which also proves that info draws no progress.
  EXPECT_EQ(inf.screen.transcript(), Lines{"Info file: `" + path("c.orv") + "` Ok"});
  EXPECT_EQ(enc.screen.transcript().size(), 3u);  // the file line and two progress lines
}

TEST_F(FullRunLog, ResultRecordsHoldTheRunsValues) {
  Harness enc;
  // Mixed-case credentials with no code make encode draw a new code and lower-case the login,
  // hence `user` in the rows below.
  const auto e = encode(enc, path("plain.txt"), path("c.orv"), "User", "Secret");
  ASSERT_EQ(e.retf, 0);
  Harness dec;
  std::string out = path("back.txt");
  const auto d = decode(dec, path("c.orv"), out, code_);
  ASSERT_EQ(d.retf, 0);
  Harness inf;
  const auto i = info(inf, path("c.orv"));
  ASSERT_EQ(i.retf, 0);
  struct Row {
    const char* name;
    std::string encode;
    std::string decode;
    std::string info;
  };
  // The sizes are eight hexadecimal digits: 377 is 00000179 and 20000 is 00004E20. Info's code and
  // login are empty because its record is built without credentials.
  const Row rows[] = {
      {"VLSI", code_, code_, ""},
      {"LOGIN", "user", "user", ""},
      {"FILE_ENCODE", path("c.orv"), path("c.orv"), path("c.orv")},
      {"FILE_DECODE", path("plain.txt"), path("back.txt"), "plain.txt"},
      {"FILE_ENCODE_SIZE", "00000179", "00000179", "00000179"},
      {"FILE_DECODE_SIZE", "00004E20", "00004E20", "00004E20"},
      {"DATE", "12-21-2024", "21.12.2024", "21.12.2024"},
      {"TIME", "10:26:07", "10:26:06", "10:26:06"},
      {"DESCRIPTION", "notes", "notes", "notes"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(parameter_value(e.record, r.name), r.encode) << r.name;
    EXPECT_EQ(parameter_value(d.record, r.name), r.decode) << r.name;
    EXPECT_EQ(parameter_value(i.record, r.name), r.info) << r.name;
  }
}

}  // namespace
}  // namespace orv
