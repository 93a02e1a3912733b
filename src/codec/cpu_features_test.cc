#include "codec/cpu_features.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

// The program's own probe answers as the compiler's does (which checks the same CPUID
// bits and the register state the system keeps), so the wide forms run exactly where
// they can.
TEST(CpuFeatures, AgreeWithTheCompilersProbe) {
  const CpuFeatures& f = cpu_features();
  const bool pclmul = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
  const bool avx2 = __builtin_cpu_supports("avx2");
  EXPECT_EQ(f.pclmul, pclmul);
  EXPECT_EQ(f.wide_pclmul, pclmul && avx2 && __builtin_cpu_supports("vpclmulqdq"));
  const bool wide_rle = avx2 && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
                        __builtin_cpu_supports("popcnt");
  EXPECT_EQ(f.avx2, wide_rle);
  EXPECT_EQ(f.avx512bw,
            wide_rle && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"));
  EXPECT_EQ(&cpu_features(), &f);  // asked once
}

#else

TEST(CpuFeatures, NoneElsewhere) {
  const CpuFeatures& f = cpu_features();
  EXPECT_FALSE(f.pclmul || f.wide_pclmul || f.avx2 || f.avx512bw);
}

#endif

}  // namespace
}  // namespace orv
