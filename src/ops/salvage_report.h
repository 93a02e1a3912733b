// What a salvage found: the plain file's ranges, intact or lost, and the flag plain
// decode would have given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv {

// One range of the plain file: packs first..last (1-based) and their bytes.
struct SalvageRange {
  std::int64_t first_pack = 0;
  std::int64_t last_pack = 0;
  std::int64_t start = 0;
  std::int64_t length = 0;
  bool intact = false;

  bool operator==(const SalvageRange&) const = default;
};

// What a salvage found, for its summary lines and the map file.
struct SalvageReport {
  std::vector<SalvageRange> ranges;  // the whole plain file, in order
  std::int64_t packs = 0;            // packs the plain file has
  std::int64_t salvaged = 0;         // of them intact
  std::int64_t lost = 0;             // bytes in damaged ranges
  // The flag plain decode would have given (the first fault in file order); 0 when
  // nothing was damaged.
  int status = 0;

  bool operator==(const SalvageReport&) const = default;
};

// The map file: one line "start length state" per range, state "intact" or "damaged",
// numbers in plain decimal.
std::string salvage_map_text(const SalvageReport& report);

}  // namespace orv
