// What tests, fuzz targets and seed makers need to run an operation reproducibly: an
// operation context on an in-memory screen and log, a scripted random source and a fixed
// clock, and whole-file helpers. No test framework, so the fuzz tools can use it too.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "codec/random_source.h"
#include "format/datetime.h"
#include "ops/log_sink.h"
#include "ops/op_context.h"
#include "term/memory_screen.h"
#include "ui/progress_bar.h"

namespace orv::testing {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const fs::path& path, std::string_view data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// Deterministic bytes of every value.
inline std::string random_bytes(std::size_t n, std::uint32_t seed) {
  std::string s(n, '\0');
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

struct Harness {
  // `threads` code the packs: 0 sizes the pool to the machine, 1 keeps them inline.
  explicit Harness(int threads = 0) { ctx.threads = threads; }

  MemoryScreen screen;
  MemoryLog log;
  ProgressBar bar;
  ScriptedRandom random{{0.5}};
  FixedClock clock{"12-21-2024", "10:26:07"};
  OpContext ctx{screen, log, bar, random, clock, {}, 0};
};

}  // namespace orv::testing
