// The forms behind RleCompressor::compress_pack*() and RleExpander::expand_pack*(), named
// so tests can hold each to the per-byte coders: the SSE2 scans where the processor has
// them (every x86-64; elsewhere the *_vector forms are the portable ones), and the
// portable scans every other processor takes.
#pragma once

#include <cstddef>

namespace orv {

// The coded form of plain[0..n) as one whole stream, written to `out` (room for
// rle_coded_bound(n) bytes); with a keystream (rle_coded_bound(n) bytes) each coded byte k
// is written as keystream[k] − byte. Returns the bytes written.
std::size_t rle_code_portable(const unsigned char* plain, std::size_t n, unsigned char* out,
                              const unsigned char* keystream);
std::size_t rle_code_vector(const unsigned char* plain, std::size_t n, unsigned char* out,
                            const unsigned char* keystream);

// The decoding of coded[0..n) as one whole stream into out[0..cap); with a keystream (n
// bytes) coded byte k is read as keystream[k] − coded[k]. False when it needs more than
// `cap` bytes, else `written` gets its length.
bool rle_expand_portable(const unsigned char* coded, std::size_t n, const unsigned char* keystream,
                         unsigned char* out, std::size_t cap, std::size_t& written);
bool rle_expand_vector(const unsigned char* coded, std::size_t n, const unsigned char* keystream,
                       unsigned char* out, std::size_t cap, std::size_t& written);

// The wide forms, 32-byte (AVX2) and 64-byte (AVX-512BW) registers, which the pack forms
// take where the processor has them; elsewhere they are the SSE2 ones.
bool rle_avx2_available();
std::size_t rle_code_avx2(const unsigned char* plain, std::size_t n, unsigned char* out,
                          const unsigned char* keystream);
bool rle_expand_avx2(const unsigned char* coded, std::size_t n, const unsigned char* keystream,
                     unsigned char* out, std::size_t cap, std::size_t& written);
bool rle_avx512_available();
std::size_t rle_code_avx512(const unsigned char* plain, std::size_t n, unsigned char* out,
                            const unsigned char* keystream);
bool rle_expand_avx512(const unsigned char* coded, std::size_t n, const unsigned char* keystream,
                       unsigned char* out, std::size_t cap, std::size_t& written);

// The fastest of the forms above that this processor runs, chosen on the first call.
std::size_t rle_code_fastest(const unsigned char* plain, std::size_t n, unsigned char* out,
                             const unsigned char* keystream);
bool rle_expand_fastest(const unsigned char* coded, std::size_t n, const unsigned char* keystream,
                        unsigned char* out, std::size_t cap, std::size_t& written);

}  // namespace orv
