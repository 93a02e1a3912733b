// Sets the outside character set for one test and puts the previous one back.
#pragma once

#include "text/charset.h"

namespace orv {

class ScopedCharset {
 public:
  explicit ScopedCharset(Charset charset) : saved_(outside_charset()) {
    set_outside_charset(charset);
  }
  ScopedCharset(const ScopedCharset&) = delete;
  ScopedCharset& operator=(const ScopedCharset&) = delete;
  ~ScopedCharset() { set_outside_charset(saved_); }

 private:
  Charset saved_;
};

}  // namespace orv
