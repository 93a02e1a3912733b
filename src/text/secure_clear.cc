#include "text/secure_clear.h"

namespace orv {

void secure_clear(void* p, std::size_t n) {
  // Stores through a volatile pointer are never removed; the barrier keeps the compiler
  // from assuming the memory unread afterwards.
  volatile unsigned char* bytes = static_cast<volatile unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = 0;
#if defined(__GNUC__)
  __asm__ __volatile__("" : : "r"(p) : "memory");
#endif
}

void secure_clear(std::string& s) {
  s.resize(s.capacity());  // the spare capacity may hold an earlier, longer value
  secure_clear(s.data(), s.size());
  s.clear();
}

}  // namespace orv
