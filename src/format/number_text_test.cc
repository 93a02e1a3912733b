/*
 * Checks the text form of integers, doubles and floats against tables of values and expected
 * texts. Integers go through the template, which casts straight to single precision, while doubles
 * first pass the overload that turns finite values beyond the single range into infinities. The
 * expected texts include the leading blank or minus sign, so losing the blank fails a row too.
 */
#include "format/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace orv {
namespace {

TEST(NumberText, WholeNumbersAsASingleShowsThem) {
  struct Case {
    std::int64_t value;
    const char* out;
  };
  // The rows sit around the switch to the exponent form and the two roundings. For 99999997952 the
  // seven digits kept are all 9 and the next is 9, so they collapse to a single 1 and the exponent
  // goes from 10 to 11.
  const Case cases[] = {
      {0, " 0"},
      {1, " 1"},
      {-5, "-5"},
      {65535, " 65535"},
      {9999999, " 9999999"},
      {-9999999, "-9999999"},
      {10000000, " 1E+07"},
      {-10000000, "-1E+07"},
      {10000001, " 1E+07"},
      {12345678, " 1.234568E+07"},
      {12345665, " 1.234567E+07"},  // an exact half rounds away from zero
      {16777216, " 1.677722E+07"},
      {16777217, " 1.677722E+07"},   // the single nearest is 16777216
      {99999995, " 9.999999E+07"},   // the single is 99999992
      {99999999, " 1E+08"},          // the single is 100000000
      {123456749, " 1.234568E+08"},  // the single is 123456752
      {1073725440, " 1.073725E+09"},
      {2147483647, " 2.147484E+09"},
      {-2147483648LL, "-2.147484E+09"},
      {4294967295LL, " 4.294967E+09"},
      {99999997952LL, " 1E+11"},  // rounding carries into the exponent
      {10000000000LL, " 1E+10"},
      {std::numeric_limits<std::int64_t>::max(), " 9.223372E+18"},
  };
  for (const auto& c : cases) EXPECT_EQ(number_text(c.value), c.out) << c.value;
}

TEST(NumberText, AcceptsEveryIntegerType) {
  EXPECT_EQ(number_text(7), " 7");
  EXPECT_EQ(number_text(std::uint32_t{4294967295u}), " 4.294967E+09");
  // The cast gives 2^64, 18446744073709551616, whose eighth digit 4 rounds down.
  EXPECT_EQ(number_text(std::numeric_limits<std::uint64_t>::max()), " 1.844674E+19");
  EXPECT_EQ(number_text(short{-32768}), "-32768");
}

TEST(NumberText, FractionsWithoutLeadingZero) {
  struct Case {
    double value;
    const char* out;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // A fraction stays fixed while its leading zeros plus its digits need at most 7 places: 1e-7
  // needs 6 + 1 = 7, but 1.5e-7 needs 6 + 2 = 8 and takes the exponent form.
  const Case cases[] = {
      {2.5, " 2.5"},
      {0.5, " .5"},
      {-0.25, "-.25"},
      {123.456, " 123.456"},
      {1.0 / 3, " .3333333"},
      {1.0 / 30, " 3.333334E-02"},  // the single of 1/30 is 0.033333335
      {0.01, " .01"},
      {0.009999999776482582, " .01"},  // rounding carries into the exponent
      {0.001, " .001"},
      {1e-7, " .0000001"},  // the last digit that fits 7 places
      {1.5e-7, " 1.5E-07"},
      {1e-8, " 1E-08"},
      {1234567.5, " 1234568"},
      {9999999.4, " 9999999"},
      {-0.0, " 0"},
      {1e-50, " 0"},  // below the single range
      {1.401298464324817e-45, " 1.401298E-45"},
      {3.4e38, " 3.4E+38"},
      {static_cast<double>(std::numeric_limits<float>::max()), " 3.402823E+38"},
      {1e300, " Inf"},
      {-1e300, "-Inf"},
      {inf, " Inf"},
      {std::numeric_limits<double>::quiet_NaN(), " NaN"},
  };
  for (const auto& c : cases) EXPECT_EQ(number_text(c.value), c.out) << c.value;
  // The float argument picks the float overload directly, without the range check for doubles.
  EXPECT_EQ(number_text(2.5f), " 2.5");
}

}  // namespace
}  // namespace orv
