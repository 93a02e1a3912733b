// Inputs shared by the codec tests: hex literals, seeded random data and the data
// shapes that stress the codecs (only 0x00 and 0xFE, runs of every length).
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace orv::testing {

// "61 FE 00" → the three bytes; a count prefix "255*61" repeats one byte.
inline std::string hex(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    const std::size_t end = text.find(' ', i);
    std::string token(
        text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
    std::size_t repeat = 1;
    if (const std::size_t star = token.find('*'); star != std::string::npos) {
      repeat = std::stoul(token.substr(0, star));
      token = token.substr(star + 1);
    }
    out.append(repeat, static_cast<char>(std::stoul(token, nullptr, 16)));
    i = end == std::string_view::npos ? text.size() : end;
  }
  return out;
}

inline std::string random_bytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(byte(gen));
  return out;
}

// Random choice between a few byte values, in runs of random length up to max_run.
inline std::string random_runs(std::size_t n, std::uint32_t seed, std::string_view alphabet,
                               std::size_t max_run) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<std::size_t> len(1, max_run);
  std::string out;
  while (out.size() < n) out.append(len(gen), alphabet[pick(gen)]);
  out.resize(n);
  return out;
}

// A named input for property tests.
struct Sample {
  std::string name;
  std::string data;
};

// Random data, data of only 0x00 and 0xFE, mixed runs, and one run of every length 1..600
// of 0x00, 0x61 and 0xFE, each bordered by other bytes.
inline std::vector<Sample> property_samples() {
  std::vector<Sample> samples = {
      {"empty", ""},
      {"random", random_bytes(20000, 1)},
      {"random short", random_bytes(37, 2)},
      {"00 and FE random", random_runs(20000, 3, hex("00 FE"), 1)},
      {"00 and FE runs", random_runs(20000, 4, hex("00 FE"), 300)},
      {"mixed runs", random_runs(20000, 5, hex("00 01 61 FE FF"), 600)},
      {"FE FE FE x",
       [] {
         std::string s;
         for (int i = 0; i < 4096; ++i) s += hex("FE FE FE 41");
         return s;
       }()},
  };
  for (const char c : hex("00 61 FE")) {
    for (std::size_t len = 1; len <= 600; ++len) {
      samples.push_back(
          {"run of " + std::to_string(len) + " x" + std::to_string(static_cast<unsigned char>(c)),
           "b" + std::string(len, c) + "c"});
      samples.push_back({"bare run of " + std::to_string(len) + " x" +
                             std::to_string(static_cast<unsigned char>(c)),
                         std::string(len, c)});
    }
  }
  return samples;
}

}  // namespace orv::testing
