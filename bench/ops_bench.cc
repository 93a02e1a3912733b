// Whole encode, decode and test runs of a file on disk, in bytes per second of plain data,
// by number of pack threads, with the peak resident memory of the process as a counter
// (it stays near a fixed window of packs plus the file buffers, whatever the file size).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "codec/random_source.h"
#include "format/datetime_testing.h"
#include "ops/op_rig.h"
#include "ops/operations.h"
#include "term/memory_screen_testing.h"
#include "ui/progress_bar.h"

namespace {

namespace fs = std::filesystem;
using namespace orv;

std::string make_data(std::size_t n, bool text) {
  std::string s(n, '\0');
  std::uint32_t x = 12345;
  const std::string line = "Lorem ipsum dolor sit amet, consectetur adipiscing elit 0123456789\n";
  for (std::size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    s[i] = text ? line[i % line.size()] : static_cast<char>(x >> 24);
  }
  return s;
}

struct Files {
  fs::path dir;
  std::string plain, container, back;
  explicit Files(std::size_t size, bool text) {
    std::string tmpl = (fs::temp_directory_path() / "orv-bench-XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
    plain = (dir / "plain.bin").string();
    container = (dir / "c.orv").string();
    back = (dir / "back.bin").string();
    std::ofstream out(plain, std::ios::binary);
    const std::string chunk = make_data(std::size_t{1} << 20, text);
    for (std::size_t done = 0; done < size; done += chunk.size()) {
      out.write(chunk.data(), static_cast<std::streamsize>(std::min(chunk.size(), size - done)));
    }
  }
  ~Files() { fs::remove_all(dir); }
};

class NullLog : public LogSink {
 public:
  void add_line(std::string_view) override {}
  bool enabled() const override { return false; }
};

struct Context {
  explicit Context(int threads) { env.threads = threads; }
  NullLog log;
  MemoryScreen memory;
  ProgressBar bar;
  testing::ScreenEvents events{memory, bar};
  ClockRandom random{7};
  FixedClock clock{"12-21-2024", "10:26:07"};
  OpEnv env{log, events, random, clock};
};

int flag_of(const auto& result) { return result ? retf::ok : result.fault().flag; }

int encode(Files& f, std::string& vlsi, int threads) {
  Context c(threads);
  const Result<Encoded> result =
      orv::encode(c.env, EncodeRequest{f.plain, f.container, {"user", "secret", vlsi}, "bench"});
  if (result) vlsi = result->credentials.code;
  return flag_of(result);
}

int decode(Files& f, std::string vlsi, int threads) {
  Context c(threads);
  return flag_of(orv::decode(c.env, DecodeRequest{f.container, f.back, {"user", "secret", vlsi}}));
}

int verify(Files& f, std::string vlsi, int threads) {
  Context c(threads);
  DecodeRequest request{f.container, "", {"user", "secret", vlsi}};
  request.test = true;
  return flag_of(orv::decode(c.env, request));
}

int salvage(Files& f, std::string vlsi, int threads) {
  Context c(threads);
  DecodeRequest request{f.container, f.back, {"user", "secret", vlsi}};
  request.salvage = true;
  return flag_of(orv::decode(c.env, request));
}

// Each run writes a new file, as a user's usually does (replacing one adds a sync).
void remove_output(benchmark::State& state, const std::string& path) {
  state.PauseTiming();
  fs::remove(path);
  state.ResumeTiming();
}

double peak_rss_kib() {
  struct rusage ru {};
  ::getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_maxrss);
}

// Throughput of the plain file and the process's peak memory so far.
void report(benchmark::State& state, std::size_t size) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["peak_rss_KiB"] = peak_rss_kib();
}

void BM_Encode(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  Files f(size, state.range(1) != 0);
  const auto threads = static_cast<int>(state.range(2));
  for (auto _ : state) {
    std::string vlsi;
    if (encode(f, vlsi, threads) != 0) state.SkipWithError("encode failed");
    remove_output(state, f.container);
  }
  report(state, size);
}

void BM_Decode(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  Files f(size, state.range(1) != 0);
  const auto threads = static_cast<int>(state.range(2));
  std::string vlsi;
  if (encode(f, vlsi, threads) != 0) state.SkipWithError("encode failed");
  for (auto _ : state) {
    if (decode(f, vlsi, threads) != 0) state.SkipWithError("decode failed");
    remove_output(state, f.back);
  }
  report(state, size);
}

void BM_Test(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  Files f(size, state.range(1) != 0);
  const auto threads = static_cast<int>(state.range(2));
  std::string vlsi;
  if (encode(f, vlsi, threads) != 0) state.SkipWithError("encode failed");
  for (auto _ : state) {
    if (verify(f, vlsi, threads) != 0) state.SkipWithError("test failed");
  }
  report(state, size);
}

// Salvage of a sound container takes decode's path; with one damaged byte in the middle
// the container is read again pack by pack on the calling thread.
void BM_Salvage(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  Files f(size, state.range(1) != 0);
  const auto threads = static_cast<int>(state.range(2));
  std::string vlsi;
  if (encode(f, vlsi, threads) != 0) state.SkipWithError("encode failed");
  if (state.range(3) != 0) {
    std::fstream c(f.container, std::ios::in | std::ios::out | std::ios::binary);
    const auto middle = static_cast<std::streamoff>(fs::file_size(f.container) / 2);
    char byte = 0;
    c.seekg(middle);
    c.get(byte);
    c.seekp(middle);
    c.put(static_cast<char>(byte ^ 0x5A));
  }
  for (auto _ : state) {
    if (salvage(f, vlsi, threads) != 0) state.SkipWithError("salvage failed");
    remove_output(state, f.back);
  }
  report(state, size);
}

// {size, text?, threads}: one thread codes every pack itself, 0 sizes the pool to the machine.
#define ORV_OPS_BENCH(fn)                               \
  BENCHMARK(fn)                                         \
      ->ArgNames({"size", "text", "threads"})           \
      ->ArgsProduct({{64 << 20}, {0, 1}, {1, 2, 4, 0}}) \
      ->Unit(benchmark::kMillisecond)                   \
      ->UseRealTime()
ORV_OPS_BENCH(BM_Encode);
ORV_OPS_BENCH(BM_Decode);
ORV_OPS_BENCH(BM_Test);
BENCHMARK(BM_Salvage)
    ->ArgNames({"size", "text", "threads", "damaged"})
    ->ArgsProduct({{64 << 20}, {0, 1}, {1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
