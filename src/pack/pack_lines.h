// The log lines of a batch of packs, made on the worker that codes the batch and kept
// between batches, so that their text reuses its room instead of being allocated anew.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

class PackLines {
 public:
  void clear() { used_ = 0; }

  // The four lines of pack `i`: "<verb> Pack<i>: Ok", its coded and plain sizes, its CRC.
  void add(std::string_view verb, std::int64_t i, std::int64_t compressed, std::int64_t original,
           std::int64_t crcpack);

  // The lines of the first `packs` packs added since clear().
  std::span<const std::string> first(std::size_t packs) const {
    return {lines_.data(), std::min(used_, packs * per_pack)};
  }

 private:
  static constexpr std::size_t per_pack = 4;

  std::vector<std::string> lines_;
  std::size_t used_ = 0;
};

}  // namespace orv
