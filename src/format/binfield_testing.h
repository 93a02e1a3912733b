// A number field written from a floating-point value, as a single-precision number holds
// it; no container field is written this way, so only tests use it.
#pragma once

#include <string>

namespace orv {

// `value` as a single-precision number holds it, rounded to a whole number with halves to
// even (2.5 -> 2, 3.5 -> 4), then written as le_field() does. A value whose rounded form lies
// outside the 32-bit range is reduced modulo 2^32; NaN and infinities give 0.
std::string mk_single(double value, int bytes);

}  // namespace orv
