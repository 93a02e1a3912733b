// A random source for tests, benchmarks and fuzz targets whose every draw is scripted.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "codec/random_source.h"

namespace orv {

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
