// Cost of the WEQ filters alone: the 255-tap up-sampler and decimator of both channels, fed pieces of
// 64 host samples as the engine gives them, in nanoseconds per stereo frame at the host rate. Beside
// it stands the filters' arithmetic floor on this processor: every output adds 64 tap pairs and their
// 64 products, two outputs per channel and host sample, eight to an AVX-512 add, two adds a cycle.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "bench/bench_arguments.h"
#include "effect/oversampler.h"

namespace {

constexpr int kPiece = 64;
constexpr int kPiecesPerRound = 8;
constexpr int kWeqFlags = Oversampler::kFir255 | Oversampler::kFirDecimator;

constexpr double kAddsPerFrame = 2.0 /*channels*/ * 2.0 /*filters*/ * 64.0 /*pairs*/ * 2.0;
constexpr double kFloorCycles = kAddsPerFrame / 8.0 /*lanes*/ / 2.0 /*adds per cycle*/;

// Cycles per nanosecond, from a chain of dependent integer additions, each of which takes one cycle.
double cyclesPerNanosecond() {
  constexpr std::int64_t kLoops = 400'000;
  double best = 0.0;
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::uint64_t x = 0;
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t i = 0; i < kLoops; ++i) asm volatile(".rept 100\n\tadd $1, %0\n\t.endr" : "+r"(x));
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    best = std::max(best, static_cast<double>(kLoops) * 100.0 / took.count());
  }
  return best;
}

void weqFilters(benchmark::State& state) {
  std::array<Oversampler, 2> filters{Oversampler(kWeqFlags), Oversampler(kWeqFlags)};
  std::array<std::array<double, kPiece * kPiecesPerRound>, 2> signal;
  std::mt19937 random(1);
  std::uniform_real_distribution<double> level(-0.5, 0.5);
  for (auto& channel : signal)
    for (double& s : channel) s = level(random);
  alignas(64) std::array<std::array<double, 2 * kPiece>, 2> piece;

  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (int p = 0; p < kPiecesPerRound; ++p) {
      for (int c = 0; c < 2; ++c) {
        std::copy_n(signal[c].data() + p * kPiece, kPiece, piece[c].data());
        filters[c].upsample(piece[c].data(), kPiece);
      }
      for (int c = 0; c < 2; ++c) {
        filters[c].downsample(piece[c].data(), 2 * kPiece);
        benchmark::DoNotOptimize(piece[c].data());
      }
      benchmark::ClobberMemory();
    }
  }
  const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
  const double frames = static_cast<double>(state.iterations()) * kPiece * kPiecesPerRound;
  // Measured after each run, as the clock moves with the load on the machine.
  const double ghz = cyclesPerNanosecond();
  state.counters["ns_per_frame"] =
      benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["floor_ns"] = kFloorCycles / ghz;
  state.counters["GHz"] = ghz;
  state.counters["times_floor"] = took.count() / frames / (kFloorCycles / ghz);
}

}  // namespace

BENCHMARK(weqFilters)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

int main(int argc, char** argv) {
  if (const auto status = bench::readBenchmarkArguments(argc, argv)) return *status;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
