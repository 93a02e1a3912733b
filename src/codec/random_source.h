// Uniform draws in [0, 1) for the name encoding and the credentials' random number,
// behind an interface so tests can script every draw (codec/random_source_testing.h).
#pragma once

#include <cstdint>
#include <random>

namespace orv {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual double next() = 0;  // uniform in [0, 1)
};

// A Mersenne Twister seeded from the time of day at its first draw: a run that draws
// nothing (a decode) does not pay for the seeding.
class ClockRandom : public RandomSource {
 public:
  ClockRandom() = default;
  explicit ClockRandom(std::uint32_t seed) : engine_(seed), seeded_(true) {}
  double next() override;

 private:
  std::mt19937 engine_;
  bool seeded_ = false;
};

}  // namespace orv
