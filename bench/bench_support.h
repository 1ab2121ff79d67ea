// What the benchmarks share: the test signal, the statistic they report and the run itself.
#pragma once

#include <benchmark/benchmark.h>
#include <time.h>

#include <array>
#include <vector>

#include "platform/vsthost/vst_host.h"

namespace bench {

constexpr float kRate = 48000.0f;
constexpr int kMaxBlock = 1024;
// Long enough that the detectors see attacks, sustains and releases rather than a steady state.
constexpr int kSignalFrames = 1 << 17;

// Decaying tone bursts over a noise bed, different on the two channels, at kRate.
const std::array<std::vector<float>, 2>& testSignal();

// The machine is shared: the fastest repetition is the one least disturbed.
double fastest(const std::vector<double>& v);

// Processor time of the calling thread.
inline double threadNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// One effect in its own host at kRate, fed the test signal block after block through its record, as a
// host calls it.
template <typename Effect>
class Rig {
 public:
  explicit Rig(int block) : block(block) {
    host.attach([this](audioMasterCallback callback) {
      plugin = new Effect(callback);
      return plugin->getAeffect();
    });
    host.open();
    host.setSampleRate(kRate);
    host.setBlockSize(block);
  }
  ~Rig() { host.close(); }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  bool ready() const { return plugin != nullptr; }
  Effect& effect() { return *plugin; }
  vsthost::Host& hostOf() { return host; }
  void set(int index, float value) { host.setParameter(index, value); }
  void editorMeters(bool open) { plugin->meters().editorOpen.store(open ? 1 : 0); }

  // Runs about a second of audio before timing, so the detectors and meters have settled, then times
  // one host block per iteration and reports the time of one frame in nanoseconds.
  void measure(benchmark::State& state) {
    if (!ready()) {
      state.SkipWithError("the effect did not attach");
      return;
    }
    host.mainsChanged(true);
    for (int done = 0; done < static_cast<int>(kRate); done += block) process();
    // The thread's processor time, as Google Benchmark counts it, so a busy machine's waits do not
    // count; a plain number, where a rate counter would print its figure with a unit letter.
    const double begin = threadNanoseconds();
    for (auto _ : state) process();
    const double spent = threadNanoseconds() - begin;
    const double frames = static_cast<double>(state.iterations()) * block;
    state.counters["ns_per_frame"] = frames > 0 ? spent / frames : 0.0;
  }

 private:
  void process() {
    const auto& signal = testSignal();
    std::array<float*, 2> in{const_cast<float*>(signal[0].data() + position),
                             const_cast<float*>(signal[1].data() + position)};
    std::array<float*, 2> out{outputs[0].data(), outputs[1].data()};
    AEffect* record = host.effect();
    record->processReplacing(record, in.data(), out.data(), block);
    benchmark::DoNotOptimize(outputs[0].data());
    benchmark::DoNotOptimize(outputs[1].data());
    benchmark::ClobberMemory();
    position += block;
    if (position + block > kSignalFrames) position = 0;
  }

  vsthost::Host host;
  Effect* plugin = nullptr;  // owned by the host, which closes it
  int block;
  int position = 0;
  std::array<std::vector<float>, 2> outputs{std::vector<float>(kMaxBlock), std::vector<float>(kMaxBlock)};
};

// Runs the benchmarks that registerAll registers, with the effect's per-user preferences in a folder
// of the run's own.
int runBenchmarks(int argc, char** argv, void (*registerAll)());

}  // namespace bench
