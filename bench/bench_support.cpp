/*
 * Builds the shared test signal once and runs a benchmark program. Arguments are checked first.
 * The effect's preferences then point at a temporary folder for as long as registration and the
 * runs last. The fastest repetition is the statistic the benchmarks report.
 */
#include "bench/bench_support.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "bench/bench_arguments.h"
#include "tests/support/temp_settings.h"

namespace bench {

namespace {

// Decaying tone bursts over a noise bed, different on the two channels, so detectors attack, hold
// and release all the time.
std::array<std::vector<float>, 2> makeSignal() {
  std::array<std::vector<float>, 2> signal{std::vector<float>(kSignalFrames), std::vector<float>(kSignalFrames)};
  std::uint64_t state = 0x2545F4914F6CDD1Dull;
  const auto noise = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    // The top 53 bits divided by 2^52 fall in [0, 2), so subtracting 1 puts the noise in [-1, 1).
    return static_cast<double>(state >> 11) / 4503599627370496.0 - 1.0;
  };
  constexpr int kBurst = 6000;  // 125 ms
  for (int i = 0; i < kSignalFrames; ++i) {
    const int burst = i / kBurst;
    const double age = static_cast<double>(i % kBurst) / kRate;
    // The burst index picks the peak level: burst 1 gives (7 % 5) = 2 and 0.3 + 0.6 * 2 / 4 = 0.6,
    // and burst 3 gives 21 % 5 = 1 and 0.45.
    const double envelope = (0.3 + 0.6 * ((burst * 7) % 5) / 4.0) * std::exp(-age * 18.0);
    const double t = static_cast<double>(i) / kRate;
    const double tone = std::sin(2.0 * std::numbers::pi * (80.0 + 40.0 * (burst % 3)) * t) +
                        0.5 * std::sin(2.0 * std::numbers::pi * 2300.0 * t);
    signal[0][i] = static_cast<float>(envelope * tone * 0.7 + 0.05 * noise());
    signal[1][i] =
        static_cast<float>(envelope * std::sin(2.0 * std::numbers::pi * 150.0 * t + 0.3 * tone) * 0.8 + 0.05 * noise());
  }
  return signal;
}

}  // namespace

const std::array<std::vector<float>, 2>& testSignal() {
  static const auto signal = makeSignal();
  return signal;
}

double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

int runBenchmarks(int argc, char** argv, void (*registerAll)()) {
  if (const auto status = readBenchmarkArguments(argc, argv)) return *status;
  // It stays alive until return, so the temporary settings outlive every run.
  const testsupport::TempSettingsRoot settings;
  registerAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
