#include "format/binfield_testing.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "format/binfield.h"

namespace orv {

std::string mk_single(double value, int bytes) {
  constexpr double two_pow_32 = 4294967296.0;
  // Beyond the single range the value would be an infinity, which has no whole form.
  const bool fits = std::fabs(value) <= std::numeric_limits<float>::max();
  const float single = fits ? static_cast<float>(value) : 0.0f;
  // nearbyint rounds halves to even in the default rounding mode.
  const double whole = std::fmod(std::nearbyint(static_cast<double>(single)), two_pow_32);
  return le_field(static_cast<std::int64_t>(whole), bytes);
}

}  // namespace orv
