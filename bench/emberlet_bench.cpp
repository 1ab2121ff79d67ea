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

using Rig = bench::Rig<emberlet::Emberlet>;

void kernel(benchmark::State& state, const KernelCase& kernelCase, bool meters) {
  Rig rig(static_cast<int>(state.range(0)));
  if (rig.ready()) {
    for (const Setting& s : kBusy) rig.set(s.index, s.value);
    for (const Setting& s : kernelCase.settings) rig.set(s.index, s.value);
    rig.editorMeters(meters);
  }
  rig.measure(state);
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
