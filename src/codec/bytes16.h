// Sixteen bytes as one value in the compiler's vector extension (GCC and Clang): its
// byte lanes compare and subtract modulo 256 as the codecs need, on any processor.
#pragma once

#include <cstddef>
#include <cstring>

namespace orv {

using Bytes16 = unsigned char __attribute__((vector_size(16)));
inline constexpr std::size_t bytes16_size = sizeof(Bytes16);

inline Bytes16 load16(const unsigned char* p) {
  Bytes16 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace orv
