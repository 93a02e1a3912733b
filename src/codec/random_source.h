// Uniform draws in [0, 1) for the name encoding and the credentials' random number,
// behind an interface so tests can script every draw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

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

// Returns the given values in turn, starting over after the last; 0 when given none.
class ScriptedRandom : public RandomSource {
 public:
  explicit ScriptedRandom(std::vector<double> values) : values_(std::move(values)) {}
  double next() override;
  std::size_t draws() const { return draws_; }

 private:
  std::vector<double> values_;
  std::size_t draws_ = 0;
};

}  // namespace orv
