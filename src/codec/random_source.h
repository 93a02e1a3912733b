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

// A Mersenne Twister seeded from the time of day when constructed.
class ClockRandom : public RandomSource {
 public:
  ClockRandom();
  explicit ClockRandom(std::uint32_t seed) : engine_(seed) {}
  double next() override;

 private:
  std::mt19937 engine_;
};

}  // namespace orv
