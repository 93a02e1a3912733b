/*
 * Asks the processor for its features through CPUID and XGETBV on the first call and keeps the
 * answer in a function-local static, which later callers share by reference.
 */
#include "codec/cpu_features.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ORV_CPUID 1
#include <cpuid.h>
#endif

namespace orv {
namespace {

#if ORV_CPUID

bool has(unsigned reg, unsigned bit) { return (reg & (1U << bit)) != 0; }

// Three questions: the highest leaf, leaf 1 and leaf 7; the register state the system
// saves comes from XGETBV.
CpuFeatures probe() {
  CpuFeatures f;
  const unsigned top = __get_cpuid_max(0, nullptr);
  if (top < 1) return f;
  unsigned a = 0, b = 0, c = 0, d = 0;
  __cpuid(1, a, b, c, d);
  f.pclmul = has(c, 1) && has(d, 26);
  const bool popcnt = has(c, 23);
  // XGETBV is an illegal instruction unless OSXSAVE is set, so this return has to come before it;
  // pclmul is already filled in and survives.
  if (!has(c, 27) || !has(c, 28) || top < 7) return f;  // no OSXSAVE or AVX
  unsigned xcr0 = 0, xcr0_high = 0;
  __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0_high) : "c"(0));
  constexpr unsigned xmm_ymm = 0x6, opmask_zmm = 0xe0;
  if ((xcr0 & xmm_ymm) != xmm_ymm) return f;
  // Overwrites the leaf 1 registers, which is why popcnt was taken out of c beforehand.
  __cpuid_count(7, 0, a, b, c, d);
  const bool avx2 = has(b, 5);
  f.wide_pclmul = f.pclmul && avx2 && has(c, 10);
  f.avx2 = avx2 && has(b, 3) && has(b, 8) && popcnt;
  f.avx512bw = f.avx2 && has(b, 16) && has(b, 30) && (xcr0 & opmask_zmm) == opmask_zmm;
  return f;
}

#else

CpuFeatures probe() { return {}; }

#endif

}  // namespace

const CpuFeatures& cpu_features() {
  static const CpuFeatures features = probe();
  return features;
}

}  // namespace orv
