/*
 * Checks the additive checksum against worked values and against itself: one table covers width
 * limits, wrapping and initial values, and a second test passes the result for a prefix in as the
 * initial value for the remainder.
 */
#include "codec/checksum.h"

#include <gtest/gtest.h>

#include <string>

#include "codec/codec_testing.h"

namespace orv {
namespace {

TEST(Checksum, SumsAndWraps) {
  struct Case {
    const char* what;
    std::string message;
    std::int64_t init;
    int width;
    std::int64_t expected;
  };
  // "abc" adds up to 97 + 98 + 99 = 294, which at 8 bits loses 256 and leaves 38. The 258 bytes of
  // 0xFF add up to 65790, which at 16 bits loses 65536 and leaves 254.
  const Case cases[] = {
      {"plain sum", "abc", 0, 16, 294},
      {"width 0 is 16", "abc", 0, 0, 294},
      {"negative width is 16", "abc", 0, -5, 294},
      {"wraps at 16 bits", std::string(258, '\xFF'), 0, 16, 254},
      {"wraps at 8 bits", "abc", 0, 8, 38},
      {"width 1 keeps parity", "abc", 0, 1, 0},
      {"init wraps with the first byte", "a", 65535, 16, 96},
      {"negative init is read modulo 2^width", "a", -1, 16, 96},
      {"continues from an earlier result", "bc", 97, 16, 294},
      {"empty string gives the init", "", 0, 16, 0},
      {"empty string keeps the init unreduced", "", 70000, 16, 70000},
      {"width 24 is exact", std::string(65000, '\xFF'), 0, 24, 65000 * 255},
      {"wraps at 24 bits", "a", (1 << 24) - 1, 24, 96},
      {"width 32 is exact", "a", 0xFFFFFFFFLL, 32, 96},
      {"width 31 wraps", "a", 0x7FFFFFFFLL, 31, 96},
      {"width above 32 acts as 32", "a", 0xFFFFFFFFLL, 40, 96},
      {"no wrap below 2^32 at width 40", "a", 0xFFFFFF00LL, 40, 0xFFFFFF61LL},
  };
  for (const Case& c : cases) EXPECT_EQ(checksum(c.message, c.init, c.width), c.expected) << c.what;
}

TEST(Checksum, DoesNotDependOnHowTheStringIsSplit) {
  const std::string data = testing::random_bytes(600, 3);
  const std::string_view d = data;
  for (const int width : {1, 8, 16, 24}) {
    // Cut 0 gives an empty prefix, which hands back the initial 0. The last cut is 592, so the
    // remainder always holds at least eight bytes.
    for (std::size_t cut = 0; cut <= d.size(); cut += 37) {
      EXPECT_EQ(checksum(d.substr(cut), checksum(d.substr(0, cut), 0, width), width),
                checksum(d, 0, width))
          << "width " << width << " cut " << cut;
    }
  }
}

}  // namespace
}  // namespace orv
