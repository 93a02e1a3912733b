// What the processor offers the wide forms of the coder and the CRC, asked of it once, on
// first use. The compiler's own probe runs at every start of the program and asks a dozen
// questions, each of which costs a virtual machine several microseconds: a good part of a
// small file's run.
#pragma once

namespace orv {

struct CpuFeatures {
  bool pclmul = false;       // 16-byte carry-less multiply, with SSE2
  bool wide_pclmul = false;  // 32-byte carry-less multiply and AVX2, YMM state kept
  bool avx2 = false;         // AVX2, BMI1, BMI2 and POPCNT, YMM state kept by the system
  bool avx512bw = false;     // AVX-512F and BW besides, ZMM and mask state kept
};

// All false on other processors.
const CpuFeatures& cpu_features();

}  // namespace orv
