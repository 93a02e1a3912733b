/*
 * Cycles through a list by draw count; an empty list returns before the modulo by zero.
 */
#include "codec/random_source_testing.h"

namespace orv {

double ScriptedRandom::next() {
  if (values_.empty()) return 0.0;
  return values_[draws_++ % values_.size()];
}

}  // namespace orv
