// Clearing secrets (the password, the working key, the keystream) from memory once they
// are no longer needed, in a way the compiler cannot drop as a dead store.
#pragma once

#include <cstddef>
#include <string>

namespace orv {

// Overwrites bytes [p, p + n) with zeros.
void secure_clear(void* p, std::size_t n);

// Overwrites every byte `s` holds, its spare capacity included, and empties it. The
// buffer stays allocated, so a string reused after this holds no trace of before.
void secure_clear(std::string& s);

// Clears an object's bytes when the scope that holds it ends, however it ends.
class ClearOnExit {
 public:
  ClearOnExit(void* p, std::size_t n) : p_(p), n_(n) {}
  // The first *n bytes, *n taken as it stands when the scope ends: a buffer filled only
  // in part is cleared as far as it was filled.
  ClearOnExit(void* p, const std::size_t* n) : p_(p), filled_(n) {}
  explicit ClearOnExit(std::string& s) : s_(&s) {}
  ClearOnExit(const ClearOnExit&) = delete;
  ClearOnExit& operator=(const ClearOnExit&) = delete;
  ~ClearOnExit() {
    if (s_ != nullptr) secure_clear(*s_);
    if (p_ != nullptr) secure_clear(p_, filled_ != nullptr ? *filled_ : n_);
  }

 private:
  void* p_ = nullptr;
  std::size_t n_ = 0;
  const std::size_t* filled_ = nullptr;
  std::string* s_ = nullptr;
};

}  // namespace orv
