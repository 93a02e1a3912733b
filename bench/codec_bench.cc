// Throughput of each codec's per-byte and block forms over one full pack, on random data
// and on data with runs. Bytes processed are plain bytes throughout, so the expander's
// and the cipher's figures compare with the compressor's.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>

#include "codec/checksum.h"
#include "codec/crc16.h"
#include "codec/random_source.h"
#include "codec/rle.h"
#include "codec/tcd04.h"
#include "codec/tcd05.h"

namespace orv {
namespace {

constexpr std::size_t pack_size = 16384;
constexpr std::int64_t bench_key = 0x5A3C;

enum Shape { random_data = 0, runs_data = 1 };

// Random bytes, or runs of 1..64 copies of random bytes.
const std::string& plain(int shape) {
  static const std::array<std::string, 2> data = [] {
    std::mt19937 gen(2024);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<std::size_t> len(1, 64);
    std::string random(pack_size, '\0');
    for (char& c : random) c = static_cast<char>(byte(gen));
    std::string runs;
    while (runs.size() < pack_size) runs.append(len(gen), static_cast<char>(byte(gen)));
    runs.resize(pack_size);
    return std::array<std::string, 2>{random, runs};
  }();
  return data[static_cast<std::size_t>(shape)];
}

const std::string& coded(int shape) {
  static const std::array<std::string, 2> data = [] {
    std::array<std::string, 2> out;
    for (int s = 0; s < 2; ++s) RleCompressor{}.compress_block(plain(s), out[static_cast<std::size_t>(s)]);
    return out;
  }();
  return data[static_cast<std::size_t>(shape)];
}

void label(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
  state.SetLabel(state.range(0) == random_data ? "random" : "runs");
}

void BM_CrcPerByte(benchmark::State& state) {
  const std::string& data = plain(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::int64_t value = 0;
    for (const char& c : data) value = crc(std::string_view(&c, 1), value);
    benchmark::DoNotOptimize(value);
  }
  label(state, data.size());
}

void BM_CrcBlock(benchmark::State& state) {
  const std::string& data = plain(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(crc16_block(data, 0));
  label(state, data.size());
}

void BM_Checksum(benchmark::State& state) {
  const std::string& data = plain(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(checksum(data, 0, 16));
  label(state, data.size());
}

void BM_RleCompressPerByte(benchmark::State& state) {
  const std::string& data = plain(static_cast<int>(state.range(0)));
  RleCompressor c;
  std::string out;
  for (auto _ : state) {
    out.clear();
    for (const char& ch : data) out += c.rlec(std::string_view(&ch, 1));
    out += c.rlec("");
    benchmark::DoNotOptimize(out.data());
  }
  label(state, data.size());
}

void BM_RleCompressBlock(benchmark::State& state) {
  const std::string& data = plain(static_cast<int>(state.range(0)));
  RleCompressor c;
  std::string out;
  for (auto _ : state) {
    out.clear();
    c.compress_block(data, out);
    benchmark::DoNotOptimize(out.data());
  }
  label(state, data.size());
}

void BM_RleExpandPerByte(benchmark::State& state) {
  const std::string& data = coded(static_cast<int>(state.range(0)));
  RleExpander e;
  std::string out;
  for (auto _ : state) {
    out.clear();
    for (const char& ch : data) out += e.rled(std::string_view(&ch, 1));
    out += e.rled("");
    benchmark::DoNotOptimize(out.data());
  }
  label(state, pack_size);
}

void BM_RleExpandBlock(benchmark::State& state) {
  const std::string& data = coded(static_cast<int>(state.range(0)));
  RleExpander e;
  std::string out;
  for (auto _ : state) {
    out.clear();
    e.expand_block(data, out);
    benchmark::DoNotOptimize(out.data());
  }
  label(state, pack_size);
}

void BM_CipherPerByte(benchmark::State& state) {
  std::string data = plain(static_cast<int>(state.range(0)));
  Tcd05 cipher;
  std::string out;
  for (auto _ : state) {
    out.clear();
    cipher.tcd05("init", bench_key);
    for (const char& ch : data) out += cipher.tcd05(std::string_view(&ch, 1), bench_key);
    benchmark::DoNotOptimize(out.data());
  }
  label(state, data.size());
}

void BM_CipherBlock(benchmark::State& state) {
  std::string data = plain(static_cast<int>(state.range(0)));
  const Tcd05 cipher;
  for (auto _ : state) {
    cipher.cipher_block(bench_key, data.data(), data.size());
    benchmark::ClobberMemory();
  }
  label(state, data.size());
}

void BM_NameEncode(benchmark::State& state) {
  const std::string& data = plain(static_cast<int>(state.range(0)));
  ClockRandom rnd(7);
  for (auto _ : state) benchmark::DoNotOptimize(tcd04(data, tcd04_encode_mode, rnd));
  label(state, data.size());
}

void BM_NameDecode(benchmark::State& state) {
  ClockRandom rnd(7);
  const std::string data = tcd04(plain(static_cast<int>(state.range(0))), tcd04_encode_mode, rnd);
  for (auto _ : state) benchmark::DoNotOptimize(tcd04(data, tcd04_decode_mode, rnd));
  label(state, data.size() / 2);
}

#define ORV_CODEC_BENCH(fn) BENCHMARK(fn)->Arg(random_data)->Arg(runs_data)
ORV_CODEC_BENCH(BM_CrcPerByte);
ORV_CODEC_BENCH(BM_CrcBlock);
ORV_CODEC_BENCH(BM_Checksum);
ORV_CODEC_BENCH(BM_RleCompressPerByte);
ORV_CODEC_BENCH(BM_RleCompressBlock);
ORV_CODEC_BENCH(BM_RleExpandPerByte);
ORV_CODEC_BENCH(BM_RleExpandBlock);
ORV_CODEC_BENCH(BM_CipherPerByte);
ORV_CODEC_BENCH(BM_CipherBlock);
ORV_CODEC_BENCH(BM_NameEncode);
ORV_CODEC_BENCH(BM_NameDecode);

}  // namespace
}  // namespace orv

BENCHMARK_MAIN();
