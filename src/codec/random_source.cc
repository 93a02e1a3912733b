#include "codec/random_source.h"

#include <chrono>

namespace orv {

namespace {

void seed_from_clock(std::mt19937& engine) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto ticks =
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
  std::seed_seq seed{static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32)};
  engine.seed(seed);
}

}  // namespace

// 53 random bits over 2^53: never reaches 1, unlike a float conversion that may round up.
double ClockRandom::next() {
  if (!seeded_) {
    seed_from_clock(engine_);
    seeded_ = true;
  }
  constexpr double two_to_26 = 67108864.0;
  constexpr double two_to_53 = 9007199254740992.0;
  const std::uint32_t high = engine_() >> 5;
  const std::uint32_t low = engine_() >> 6;
  return (high * two_to_26 + low) / two_to_53;
}

}  // namespace orv
