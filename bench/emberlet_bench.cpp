// Cost of the Emberlet audio path in nanoseconds per stereo frame at 48 kHz: each of the four kernels
// at two host block sizes, and the linked kernel with the editor's meters running. The effect runs in
// our own host and is called through its record, as a real host calls it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "editions/emberlet/emberlet.h"
#include "bench/bench_support.h"
#include "platform/vsthost/vst_host.h"

namespace {

using bench::fastest;
using bench::kMaxBlock;
using bench::kRate;
using bench::kSignalFrames;
using bench::testSignal;


struct Setting {
  int index;
  float value;
};

struct KernelCase {
  const char* name;
  std::vector<Setting> settings;
};

// Drive and knee where the curve does real work on the test signal.
const std::vector<Setting> kBusy{{emberlet::kDrive, 0.7f}, {emberlet::kKnee, 0.4f}, {emberlet::kSpeed, 0.5f}};

const std::array<KernelCase, 4> kKernels{{
    {"bypass", {{emberlet::kProcess, 0.0f}}},
    {"mono", {{emberlet::kStereoMono, 0.0f}}},
    {"linked", {{emberlet::kStereoMono, 1.0f}, {emberlet::kLink, 1.0f}}},
    {"unlinked", {{emberlet::kStereoMono, 1.0f}, {emberlet::kLink, 0.0f}}},
}};

class Rig {
 public:
  explicit Rig(int block) : block(block) {
    host.attach([this](audioMasterCallback callback) {
      plugin = new emberlet::Emberlet(callback);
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
  void set(int index, float value) { host.setParameter(index, value); }
  void editorMeters(bool open) { plugin->meters().editorOpen.store(open ? 1 : 0); }
  void start() { host.mainsChanged(true); }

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

 private:
  vsthost::Host host;
  emberlet::Emberlet* plugin = nullptr;  // owned by the host, which closes it
  int block;
  int position = 0;
  std::array<std::vector<float>, 2> outputs{std::vector<float>(kMaxBlock), std::vector<float>(kMaxBlock)};
};

void kernel(benchmark::State& state, const KernelCase& kernelCase, bool meters) {
  const int block = static_cast<int>(state.range(0));
  Rig rig(block);
  if (!rig.ready()) {
    state.SkipWithError("the effect did not attach");
    return;
  }
  for (const Setting& s : kBusy) rig.set(s.index, s.value);
  for (const Setting& s : kernelCase.settings) rig.set(s.index, s.value);
  rig.editorMeters(meters);
  rig.start();
  for (int done = 0; done < 48000; done += block) rig.process();
  for (auto _ : state) rig.process();
  state.counters["ns_per_frame"] = benchmark::Counter(
      static_cast<double>(block) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void registerAll() {
  for (const KernelCase& k : kKernels) {
    const std::string name = std::string("emberlet/kernel/") + k.name;
    benchmark::RegisterBenchmark(name.c_str(), kernel, k, false)->Arg(64)->Arg(1024)->ComputeStatistics("min", fastest);
  }
  benchmark::RegisterBenchmark("emberlet/meters/linked/editor_open", kernel, kKernels[2], true)
      ->Arg(64)
      ->Arg(1024)
      ->ComputeStatistics("min", fastest);
}

}  // namespace

int main(int argc, char** argv) { return bench::runBenchmarks(argc, argv, registerAll); }
