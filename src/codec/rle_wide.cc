// The wide forms of the run-length coder and expander (32-byte and 64-byte registers),
// compiled for their instruction sets whatever the build's flags and taken only where the
// processor has them, and the choice of the fastest form this processor runs.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "codec/cpu_features.h"
#include "codec/rle.h"
#include "codec/rle_paths.h"
#include "codec/rle_scan.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Set only for x86-64 under GCC or Clang, because the target attribute and immintrin.h belong to
// that pairing. Elsewhere the name stays undefined, which #if reads as 0, so the forwarding
// definitions in the #else branch are compiled instead.
#define ORV_RLE_WIDE 1
#include <immintrin.h>
#endif

namespace orv {

#if ORV_RLE_WIDE

namespace rle_avx2 {
// The same text is included twice, each time in its own namespace, so equal names such as code and
// expand do not collide. The attribute works function by function, so code without it keeps the
// build's own instruction set.
#define ORV_WIDE __attribute__((target("avx2,bmi,bmi2,popcnt")))
// A function forced inline can only be merged into a caller whose target covers its own, so
// helpers marked this way must be called from functions with the same target.
#define ORV_WIDE_INLINE __attribute__((target("avx2,bmi,bmi2,popcnt"), always_inline)) inline
#define ORV_WIDE_ZMM 0
#include "codec/rle_wide.inc"
#undef ORV_WIDE
#undef ORV_WIDE_INLINE
#undef ORV_WIDE_ZMM
}  // namespace rle_avx2

namespace rle_avx512 {
#define ORV_WIDE __attribute__((target("avx512f,avx512bw,avx2,bmi,bmi2,popcnt")))
#define ORV_WIDE_INLINE \
  __attribute__((target("avx512f,avx512bw,avx2,bmi,bmi2,popcnt"), always_inline)) inline
// Besides the target strings, this switch is all that differs between the two inclusions. The
// #undef lines are what allow the three names to be defined anew here.
#define ORV_WIDE_ZMM 1
#include "codec/rle_wide.inc"
#undef ORV_WIDE
#undef ORV_WIDE_INLINE
#undef ORV_WIDE_ZMM
}  // namespace rle_avx512

// Must be true before the avx2 forms are called: on a processor without those instructions they
// would end the program with an illegal instruction.
bool rle_avx2_available() { return cpu_features().avx2; }

bool rle_avx512_available() { return cpu_features().avx512bw; }

std::size_t rle_code_avx2(const unsigned char* plain, std::size_t n, unsigned char* out,
                          const unsigned char* keystream) {
  return rle_avx2::code(plain, n, out, keystream);
}

bool rle_expand_avx2(const unsigned char* coded, std::size_t n, const unsigned char* keystream,
                     unsigned char* out, std::size_t cap, std::size_t& written) {
  return rle_avx2::expand(coded, n, keystream, out, cap, written);
}

std::size_t rle_code_avx512(const unsigned char* plain, std::size_t n, unsigned char* out,
                            const unsigned char* keystream) {
  return rle_avx512::code(plain, n, out, keystream);
}

bool rle_expand_avx512(const unsigned char* coded, std::size_t n, const unsigned char* keystream,
                       unsigned char* out, std::size_t cap, std::size_t& written) {
  return rle_avx512::expand(coded, n, keystream, out, cap, written);
}

#else

// Answering false keeps the choice further down on the vector form.
bool rle_avx2_available() { return false; }
bool rle_avx512_available() { return false; }

// The wide names exist in this build too and forward to the vector form, so callers link and get a
// result without conditional compilation of their own.
std::size_t rle_code_avx2(const unsigned char* plain, std::size_t n, unsigned char* out,
                          const unsigned char* keystream) {
  return rle_code_vector(plain, n, out, keystream);
}

bool rle_expand_avx2(const unsigned char* coded, std::size_t n, const unsigned char* keystream,
                     unsigned char* out, std::size_t cap, std::size_t& written) {
  return rle_expand_vector(coded, n, keystream, out, cap, written);
}

std::size_t rle_code_avx512(const unsigned char* plain, std::size_t n, unsigned char* out,
                            const unsigned char* keystream) {
  return rle_code_vector(plain, n, out, keystream);
}

bool rle_expand_avx512(const unsigned char* coded, std::size_t n, const unsigned char* keystream,
                       unsigned char* out, std::size_t cap, std::size_t& written) {
  return rle_expand_vector(coded, n, keystream, out, cap, written);
}

#endif

namespace {

using CodeForm = std::size_t (*)(const unsigned char*, std::size_t, unsigned char*,
                                 const unsigned char*);
using ExpandForm = bool (*)(const unsigned char*, std::size_t, const unsigned char*, unsigned char*,
                            std::size_t, std::size_t&);

// Tries the widest form first. Processors with AVX-512 have AVX2 as well, so testing AVX2 first
// would leave the 64-byte form unused.
CodeForm fastest_coder() {
  if (rle_avx512_available()) return rle_code_avx512;
  if (rle_avx2_available()) return rle_code_avx2;
  return rle_code_vector;
}

ExpandForm fastest_expander() {
  if (rle_avx512_available()) return rle_expand_avx512;
  if (rle_avx2_available()) return rle_expand_avx2;
  return rle_expand_vector;
}

}  // namespace

std::size_t rle_code_fastest(const unsigned char* plain, std::size_t n, unsigned char* out,
                             const unsigned char* keystream) {
  // Chosen on the first call and kept. Initialising a local static is thread-safe, so concurrent
  // first calls share one choice, and later calls skip the feature tests.
  static const CodeForm form = fastest_coder();
  return form(plain, n, out, keystream);
}

bool rle_expand_fastest(const unsigned char* coded, std::size_t n, const unsigned char* keystream,
                        unsigned char* out, std::size_t cap, std::size_t& written) {
  static const ExpandForm form = fastest_expander();
  return form(coded, n, keystream, out, cap, written);
}

}  // namespace orv
