#include "ops/op_common.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "format/number_text.h"
#include "io/log_sink.h"
#include "pack/pack_lines.h"

namespace orv {
namespace {

// The quick form for whole numbers must be the number text form the log defines.
TEST(OpCommon, WholeNumbersReadAsTheNumberTextForm) {
  std::vector<std::int64_t> values = {0,        1,         -1,         9,          10,
                                      65535,    -65535,    1073725440, 9999999,    -9999999,
                                      10000000, -10000000, 16777216,   2147483647, -2147483647};
  std::mt19937 gen(3);
  std::uniform_int_distribution<std::int64_t> any(-20000000, 20000000);
  for (int k = 0; k < 2000; ++k) values.push_back(any(gen));
  for (const std::int64_t v : values) {
    EXPECT_EQ(num(v), number_text(static_cast<double>(v))) << v;
    std::string line = "x:";
    append_num(line, v);
    EXPECT_EQ(line, "x:" + number_text(static_cast<double>(v))) << v;
  }
  EXPECT_EQ(num(7), " 7");
  EXPECT_EQ(num(-7), "-7");
}

TEST(OpCommon, PackLinesKeepTheirTextAcrossBatches) {
  PackLines lines;
  lines.add("Save", 1, 195, 16384, 40000);
  lines.add("Save", 2, 28672, 16384, 7);
  lines.clear();
  lines.add("Load", 12345678, 3, 1, 0);
  const std::string expected =
      "Load Pack 1.234568E+07: Ok\r\n --> SIZE_PACK_COMPRESS: 3\r\n"
      " --> SIZE_PACK_ORIGINAL: 1\r\n --> CRC_PACK          : 0\r\n";
  EXPECT_EQ(lines.text(1), expected);
  EXPECT_EQ(lines.text(5), expected);  // only what was added since clear()
  EXPECT_TRUE(lines.text(0).empty());
  // A sink that keeps lines gets them one by one, as the file log writes them.
  MemoryLog memory;
  memory.add_text_lines(lines.text(1));
  EXPECT_EQ(memory.lines,
            (std::vector<std::string>{"Load Pack 1.234568E+07: Ok", " --> SIZE_PACK_COMPRESS: 3",
                                      " --> SIZE_PACK_ORIGINAL: 1", " --> CRC_PACK          : 0"}));
}

}  // namespace
}  // namespace orv
