#include "text/secure_clear.h"

#include <cstring>

namespace orv {

void secure_clear(void* p, std::size_t n) {
#if defined(__GNUC__)
  // The barrier takes the pointer and clobbers memory, so the compiler must assume the
  // zeros are read afterwards and cannot drop the memset as a dead store; memset clears
  // the 64 KiB keystream many times faster than single volatile stores.
  std::memset(p, 0, n);
  __asm__ __volatile__("" : : "r"(p) : "memory");
#else
  // Stores through a volatile pointer are never removed.
  volatile unsigned char* bytes = static_cast<volatile unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = 0;
#endif
}

void secure_clear(std::string& s) {
  s.resize(s.capacity());  // the spare capacity may hold an earlier, longer value
  secure_clear(s.data(), s.size());
  s.clear();
}

}  // namespace orv
