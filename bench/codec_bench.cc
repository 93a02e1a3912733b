// Throughput of each codec's per-byte and block forms over one full pack, on random data
// and on data with runs. Bytes processed are plain bytes throughout, so the expander's
// and the cipher's figures compare with the compressor's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "codec/checksum.h"
#include "codec/crc16.h"
#include "codec/crc16_paths.h"
#include "codec/random_source.h"
#include "codec/rle.h"
#include "codec/rle_paths.h"
#include "codec/rle_testing.h"
#include "codec/tcd04.h"
#include "codec/tcd05_testing.h"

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
      RleByteCompressor{}.compress_block(plain(s), out[static_cast<std::size_t>(s)]);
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
  RleByteCompressor c;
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
  RleByteCompressor c;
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
  RleByteExpander e;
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
  std::string out;
  for (auto _ : state) {
    out.clear();
    RleExpander::expand_block(data, out);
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

// --- Per-core rates over many packs ------------------------------------------------------
// The data kinds of bench/compare.sh, as a sample of whole packs that the loop walks in
// turn, so a figure is the rate over the kind's mix of packs and not over one pack that
// stays in the cache: random bytes, mixed data (the packs of the comparison's mixed file,
// the system's own files in path order, taken at even steps through it) and repetitive
// data (the comparison's generator). Each iteration codes one pack.

constexpr std::size_t sample_packs = 1024;  // 16 MiB
constexpr std::size_t compare_file_packs = 65535;

enum Kind { kind_random = 0, kind_mixed = 1, kind_repetitive = 2 };
constexpr int kinds = 3;

std::string random_sample() {
  std::string out(sample_packs * pack_size, '\0');
  std::uint64_t x = 88172645463325252ULL;
  for (std::size_t i = 0; i < out.size(); i += 8) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    std::memcpy(out.data() + i, &x, 8);
  }
  return out;
}

// The regular files of the comparison's sources in byte order of their paths, with sizes.
struct MixedFile {
  std::string path;
  std::size_t size;
};

std::vector<MixedFile> mixed_files() {
  namespace fs = std::filesystem;
  std::vector<MixedFile> files;
  for (const char* root :
       {"/usr/include", "/usr/share/doc", "/usr/share/man", "/usr/share/perl", "/usr/bin"}) {
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      const fs::file_status st = it->symlink_status(ec);
      if (ec || !fs::is_regular_file(st)) continue;
      const auto size = it->file_size(ec);
      if (!ec && size > 0 && ::access(it->path().c_str(), R_OK) == 0)
        files.push_back({it->path().string(), static_cast<std::size_t>(size)});
    }
  }
  std::sort(files.begin(), files.end(),
            [](const MixedFile& a, const MixedFile& b) { return a.path < b.path; });
  return files;
}

// Pack k of the sample is pack k·64 of the comparison's 1 GiB mixed file (the corpus
// repeated); without readable files the sample is text.
std::string mixed_sample() {
  const std::vector<MixedFile> files = mixed_files();
  std::vector<std::size_t> starts;
  std::size_t total = 0;
  for (const MixedFile& f : files) {
    starts.push_back(total);
    total += f.size;
  }
  std::string out(sample_packs * pack_size, ' ');
  if (total == 0) {
    std::mt19937 gen(7);
    for (std::size_t k = 0; k < sample_packs; ++k)
      out.replace(k * pack_size, pack_size, text_pack(gen));
    return out;
  }
  const std::size_t stride = compare_file_packs / sample_packs;
  for (std::size_t k = 0; k < sample_packs; ++k) {
    std::size_t at = (k * stride * pack_size) % total;
    std::size_t done = 0;
    while (done < pack_size) {
      const auto f = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), at) -
                                              starts.begin() - 1);
      const std::size_t off = at - starts[f];
      const std::size_t want = std::min(pack_size - done, files[f].size - off);
      const int fd = ::open(files[f].path.c_str(), O_RDONLY | O_CLOEXEC);
      const ssize_t got =
          fd < 0 ? -1
                 : ::pread(fd, out.data() + k * pack_size + done, want, static_cast<off_t>(off));
      if (fd >= 0) ::close(fd);
      // A file that shrank or vanished since the listing leaves blanks in its place.
      (void)got;
      done += want;
      at = (at + want) % total;
    }
  }
  return out;
}

// bench/compare.sh's repetitive data: runs of 1 to 131071 bytes of a few values, 0xFE
// among them, with a short record between some runs, from the same seeded generator.
std::string repetitive_sample() {
  const std::size_t size = sample_packs * pack_size;
  std::uint64_t x = 20240601;
  auto rnd = [&x] {
    x = (x * 1103515245 + 12345) % 2147483648;
    return x >> 8;
  };
  const unsigned char values[] = {0x00, 0x00, 0x00, 0xFF, 0x20, 0x41, 0x30, 0xFE};
  std::string out;
  std::uint64_t record = 0;
  while (out.size() < size) {
    const std::uint64_t span = std::uint64_t{1} << (rnd() % 17);
    const unsigned char c = values[rnd() % sizeof values];
    out.append(span + rnd() % span, static_cast<char>(c));
    if (rnd() % 4 == 0) {
      char line[32];
      std::snprintf(line, sizeof line, "record %08llu\r\n",
                    static_cast<unsigned long long>(record++));
      out += line;
    }
  }
  out.resize(size);
  return out;
}

const std::string& sample(int kind) {
  static const std::array<std::string, kinds> data = {random_sample(), mixed_sample(),
                                                      repetitive_sample()};
  return data[static_cast<std::size_t>(kind)];
}

// Each pack of a sample coded (not enciphered), for the expander's figures.
const std::vector<std::string>& coded_sample(int kind) {
  static const std::array<std::vector<std::string>, kinds> data = [] {
    std::array<std::vector<std::string>, kinds> out;
    for (int k = 0; k < kinds; ++k) {
      const std::string& s = sample(k);
      for (std::size_t p = 0; p < sample_packs; ++p) {
        std::string coded(rle_coded_bound(pack_size), '\0');
        coded.resize(RleCompressor::compress_pack(
            std::string_view(s).substr(p * pack_size, pack_size), coded.data()));
        out[static_cast<std::size_t>(k)].push_back(std::move(coded));
      }
    }
    return out;
  }();
  return data[static_cast<std::size_t>(kind)];
}

std::string_view sample_pack(int kind, std::size_t p) {
  return std::string_view(sample(kind)).substr((p % sample_packs) * pack_size, pack_size);
}

void label_kind(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(pack_size));
  static const std::array<const char*, kinds> names = {"random", "mixed", "repetitive"};
  state.SetLabel(names[static_cast<std::size_t>(state.range(0))]);
}

// The run-length coder alone.
void BM_Coder(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  benchmark::DoNotOptimize(sample(kind).data());
  std::string out(rle_coded_bound(pack_size), '\0');
  std::size_t p = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(RleCompressor::compress_pack(sample_pack(kind, p++), out.data()));
    benchmark::ClobberMemory();
  }
  label_kind(state);
}

// The expander alone.
void BM_Expander(benchmark::State& state) {
  const std::vector<std::string>& packs = coded_sample(static_cast<int>(state.range(0)));
  std::string out(pack_size, '\0');
  std::size_t written = 0;
  std::size_t p = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        RleExpander::expand_pack(packs[p++ % sample_packs], out.data(), out.size(), written));
    benchmark::ClobberMemory();
  }
  label_kind(state);
}

// A pack as an encode codes it: its CRC, then coded and enciphered in one pass.
void BM_Encode(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  benchmark::DoNotOptimize(sample(kind).data());
  const Tcd05Keystream keystream(bench_key, rle_coded_bound(pack_size));
  std::string out(rle_coded_bound(pack_size), '\0');
  std::size_t p = 0;
  for (auto _ : state) {
    const std::string_view plain = sample_pack(kind, p++);
    benchmark::DoNotOptimize(crc16_block(plain, 0));
    benchmark::DoNotOptimize(
        RleCompressor::compress_pack_enciphered(plain, out.data(), keystream.bytes()));
    benchmark::ClobberMemory();
  }
  label_kind(state);
}

// A pack as a decode or test reads it: deciphered and expanded in one pass, then its CRC.
void BM_Decode(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const Tcd05Keystream keystream(bench_key);
  std::vector<std::string> packs = coded_sample(kind);
  for (std::string& pack : packs) keystream.apply(pack.data(), pack.size());
  std::string out(pack_size, '\0');
  std::size_t written = 0;
  std::size_t p = 0;
  for (auto _ : state) {
    const std::string& pack = packs[p++ % sample_packs];
    RleExpander::expand_pack_enciphered(pack.data(), pack.size(), keystream.bytes(), out.data(),
                                        out.size(), written);
    benchmark::DoNotOptimize(crc16_block(std::string_view(out.data(), written), 0));
  }
  label_kind(state);
}

// Each scan form on its own, over the same samples (mixed data unless named): the wide
// ones where this processor has them, SSE2, and the portable words. Argument: the form,
// 0 AVX-512BW, 1 AVX2, 2 SSE2, 3 portable; a form the processor lacks is skipped.
struct ScanForm {
  const char* name;
  bool (*available)();
  std::size_t (*code)(const unsigned char*, std::size_t, unsigned char*, const unsigned char*);
  bool (*expand)(const unsigned char*, std::size_t, const unsigned char*, unsigned char*,
                 std::size_t, std::size_t&);
};

bool always() { return true; }

const std::array<ScanForm, 4> scan_forms = {{
    {"avx512", rle_avx512_available, rle_code_avx512, rle_expand_avx512},
    {"avx2", rle_avx2_available, rle_code_avx2, rle_expand_avx2},
    {"sse2", always, rle_code_vector, rle_expand_vector},
    {"portable", always, rle_code_portable, rle_expand_portable},
}};

void BM_CoderForm(benchmark::State& state) {
  const ScanForm& form = scan_forms[static_cast<std::size_t>(state.range(0))];
  if (!form.available()) {
    state.SkipWithError("not on this processor");
    return;
  }
  benchmark::DoNotOptimize(sample(kind_mixed).data());
  std::string out(rle_coded_bound(pack_size), '\0');
  std::size_t p = 0;
  for (auto _ : state) {
    const std::string_view plain = sample_pack(kind_mixed, p++);
    benchmark::DoNotOptimize(form.code(reinterpret_cast<const unsigned char*>(plain.data()),
                                       plain.size(), reinterpret_cast<unsigned char*>(out.data()),
                                       nullptr));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(pack_size));
  state.SetLabel(form.name);
}

void BM_ExpanderForm(benchmark::State& state) {
  const ScanForm& form = scan_forms[static_cast<std::size_t>(state.range(0))];
  if (!form.available()) {
    state.SkipWithError("not on this processor");
    return;
  }
  const std::vector<std::string>& packs = coded_sample(kind_mixed);
  std::string out(pack_size, '\0');
  std::size_t written = 0;
  std::size_t p = 0;
  for (auto _ : state) {
    const std::string& pack = packs[p++ % sample_packs];
    benchmark::DoNotOptimize(
        form.expand(reinterpret_cast<const unsigned char*>(pack.data()), pack.size(), nullptr,
                    reinterpret_cast<unsigned char*>(out.data()), out.size(), written));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(pack_size));
  state.SetLabel(form.name);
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

#define ORV_KIND_BENCH(fn) BENCHMARK(fn)->Arg(kind_random)->Arg(kind_mixed)->Arg(kind_repetitive)
ORV_KIND_BENCH(BM_Coder);
ORV_KIND_BENCH(BM_Expander);
ORV_KIND_BENCH(BM_Encode);
ORV_KIND_BENCH(BM_Decode);
BENCHMARK(BM_CoderForm)->DenseRange(0, 3);
BENCHMARK(BM_ExpanderForm)->DenseRange(0, 3);

}  // namespace
}  // namespace orv

BENCHMARK_MAIN();
