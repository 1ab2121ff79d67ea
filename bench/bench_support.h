// What the benchmarks share: the test signal, the statistic they report and the run itself.
#pragma once

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace bench {

constexpr float kRate = 48000.0f;
constexpr int kMaxBlock = 1024;
// Long enough that the detectors see attacks, sustains and releases rather than a steady state.
constexpr int kSignalFrames = 1 << 17;

// Decaying tone bursts over a noise bed, different on the two channels, at kRate.
const std::array<std::vector<float>, 2>& testSignal();

// The machine is shared: the fastest repetition is the one least disturbed.
double fastest(const std::vector<double>& v);

// Runs the benchmarks that registerAll registers, with the effect's per-user preferences in a folder
// of the run's own.
int runBenchmarks(int argc, char** argv, void (*registerAll)());

}  // namespace bench
