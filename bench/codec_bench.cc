// Throughput of each codec's per-byte and block forms over one full pack, on random data
// and on data with runs. Bytes processed are plain bytes throughout, so the expander's
// and the cipher's figures compare with the compressor's.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "codec/checksum.h"
#include "codec/crc16.h"
#include "codec/crc16_paths.h"
#include "codec/random_source.h"
#include "codec/rle.h"
#include "codec/tcd04.h"
#include "codec/tcd05.h"

namespace orv {
namespace {

constexpr std::size_t pack_size = 16384;
constexpr std::int64_t bench_key = 0x5A3C;

enum Shape { random_data = 0, runs_data = 1, text_data = 2 };
constexpr int shapes = 3;

// Words of source text and prose: doubled letters, indentation, short runs of blanks.
std::string text_pack(std::mt19937& gen) {
  const std::array<std::string_view, 12> words = {"the ", "committee ", "all ",    "buffer",
                                                  "  ",   "\n    ",     "= 0;",    "address ",
                                                  "   ",  "(see ",      "little ", "0x00, "};
  std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
  std::string text;
  while (text.size() < pack_size) text += words[pick(gen)];
  text.resize(pack_size);
  return text;
}

// Random bytes, runs of 1..64 copies of random bytes, or text.
const std::string& plain(int shape) {
  static const std::array<std::string, shapes> data = [] {
    std::mt19937 gen(2024);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<std::size_t> len(1, 64);
    std::string random(pack_size, '\0');
    for (char& c : random) c = static_cast<char>(byte(gen));
    std::string runs;
    while (runs.size() < pack_size) runs.append(len(gen), static_cast<char>(byte(gen)));
    runs.resize(pack_size);
    return std::array<std::string, shapes>{random, runs, text_pack(gen)};
  }();
  return data[static_cast<std::size_t>(shape)];
}

const std::string& coded(int shape) {
  static const std::array<std::string, shapes> data = [] {
    std::array<std::string, shapes> out;
    for (int s = 0; s < shapes; ++s)
      RleCompressor{}.compress_block(plain(s), out[static_cast<std::size_t>(s)]);
    return out;
  }();
  return data[static_cast<std::size_t>(shape)];
}

void label(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes));
  static const std::array<const char*, shapes> names = {"random", "runs", "text"};
  state.SetLabel(names[static_cast<std::size_t>(state.range(0))]);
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

// The table form alone, which the block form falls back to without carry-less multiply.
void BM_CrcSlicing(benchmark::State& state) {
  const std::string& data = plain(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(crc16_slicing(data, 0));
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

void BM_RleCompressPack(benchmark::State& state) {
  const std::string& data = plain(static_cast<int>(state.range(0)));
  std::string out(rle_coded_bound(data.size()), '\0');
  for (auto _ : state) {
    benchmark::DoNotOptimize(RleCompressor::compress_pack(data, out.data()));
    benchmark::ClobberMemory();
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

void BM_RleExpandPack(benchmark::State& state) {
  const std::string& data = coded(static_cast<int>(state.range(0)));
  std::string out(pack_size, '\0');
  std::size_t written = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(RleExpander::expand_pack(data, out.data(), out.size(), written));
    benchmark::ClobberMemory();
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

void BM_CipherKeystream(benchmark::State& state) {
  std::string data = plain(static_cast<int>(state.range(0)));
  const Tcd05Keystream keystream(bench_key);
  for (auto _ : state) {
    keystream.apply(data.data(), data.size());
    benchmark::ClobberMemory();
  }
  label(state, data.size());
}

// Building a run's keystream, a cost every run pays once at its start: 2 KiB for a
// 1 KiB file, the coded bound of a full pack on encode, the whole stream on decode.
void BM_KeystreamBuild(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    const Tcd05Keystream keystream(bench_key, length);
    benchmark::DoNotOptimize(keystream.bytes());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(length));
}

// One pack as the encoder codes it: CRC, run-length coding, cipher.
void BM_PackEncode(benchmark::State& state) {
  const std::string& data = plain(static_cast<int>(state.range(0)));
  const Tcd05Keystream keystream(bench_key);
  std::string out(rle_coded_bound(data.size()), '\0');
  for (auto _ : state) {
    benchmark::DoNotOptimize(crc16_block(data, 0));
    const std::size_t n = RleCompressor::compress_pack(data, out.data());
    keystream.apply(out.data(), n);
    benchmark::ClobberMemory();
  }
  label(state, data.size());
}

// One pack as the decoder reads it: cipher, expansion, CRC.
void BM_PackDecode(benchmark::State& state) {
  const Tcd05Keystream keystream(bench_key);
  std::string enciphered = coded(static_cast<int>(state.range(0)));
  keystream.apply(enciphered.data(), enciphered.size());
  std::string in;
  std::string out(pack_size, '\0');
  std::size_t written = 0;
  for (auto _ : state) {
    in = enciphered;
    keystream.apply(in.data(), in.size());
    RleExpander::expand_pack(in, out.data(), out.size(), written);
    benchmark::DoNotOptimize(crc16_block(std::string_view(out.data(), written), 0));
  }
  label(state, pack_size);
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

#define ORV_CODEC_BENCH(fn) BENCHMARK(fn)->Arg(random_data)->Arg(runs_data)->Arg(text_data)
ORV_CODEC_BENCH(BM_CrcPerByte);
ORV_CODEC_BENCH(BM_CrcBlock);
ORV_CODEC_BENCH(BM_CrcSlicing);
ORV_CODEC_BENCH(BM_Checksum);
ORV_CODEC_BENCH(BM_RleCompressPerByte);
ORV_CODEC_BENCH(BM_RleCompressBlock);
ORV_CODEC_BENCH(BM_RleCompressPack);
ORV_CODEC_BENCH(BM_RleExpandPerByte);
ORV_CODEC_BENCH(BM_RleExpandBlock);
ORV_CODEC_BENCH(BM_RleExpandPack);
ORV_CODEC_BENCH(BM_CipherPerByte);
ORV_CODEC_BENCH(BM_CipherBlock);
ORV_CODEC_BENCH(BM_CipherKeystream);
BENCHMARK(BM_KeystreamBuild)->Arg(2048)->Arg(32768)->Arg(Tcd05Keystream::max_length);
ORV_CODEC_BENCH(BM_PackEncode);
ORV_CODEC_BENCH(BM_PackDecode);
ORV_CODEC_BENCH(BM_NameEncode);
ORV_CODEC_BENCH(BM_NameDecode);

}  // namespace
}  // namespace orv

BENCHMARK_MAIN();
