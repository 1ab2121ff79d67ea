// Cost of the Emberline2 audio path in nanoseconds per stereo frame at 48 kHz: each kernel with WEQ off
// and on at two host block sizes, editor meters on and off, and whole factory programs. The effect runs
// in our own host and is called through its record, as a real host calls it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "editions/emberline2/emberline2.h"
#include "platform/vsthost/vst_host.h"

namespace {

using bench::fastest;
using bench::kMaxBlock;
using bench::kRate;
using bench::kSignalFrames;
using bench::testSignal;

using effect::ParamId;


struct Setting {
  ParamId id;
  float value;
};

struct KernelCase {
  const char* name;
  std::vector<Setting> settings;
};

// Moderate drive and knee with Auto and Brickwall on: every step of the kernels does real work.
const std::vector<Setting> kBusy{{ParamId::Drive, 0.7f},
                                 {ParamId::Knee, 0.4f},
                                 {ParamId::Auto, 1.0f},
                                 {ParamId::Brickwall, 1.0f},
                                 {ParamId::Mix, 1.0f}};

const std::array<KernelCase, 7> kKernels{{
    {"bypass", {{ParamId::Process, 0.0f}}},
    {"linked_single", {{ParamId::Mode, 0.0f}, {ParamId::MonoStereo, 1.0f}, {ParamId::Link, 1.0f}}},
    {"unlinked_single", {{ParamId::Mode, 0.0f}, {ParamId::MonoStereo, 1.0f}, {ParamId::Link, 0.0f}}},
    {"mono_single", {{ParamId::Mode, 0.0f}, {ParamId::MonoStereo, 0.0f}, {ParamId::LR, 0.5f}}},
    {"linked_multi", {{ParamId::Mode, 1.0f}, {ParamId::MonoStereo, 1.0f}, {ParamId::Link, 1.0f}}},
    {"unlinked_multi", {{ParamId::Mode, 1.0f}, {ParamId::MonoStereo, 1.0f}, {ParamId::Link, 0.0f}}},
    {"mono_multi", {{ParamId::Mode, 1.0f}, {ParamId::MonoStereo, 0.0f}, {ParamId::LR, 0.5f}}},
}};

using Rig = bench::Rig<emberline2::Emberline>;

void set(Rig& rig, ParamId id, float value) { rig.set(emberline2::config().indexOf(id), value); }

// Hosts cannot switch this effect's programs; its own program list can, as the editor does.
bool selectProgram(Rig& rig, int index) {
  rig.effect().selectProgram(index);
  const auto& wanted = emberline2::kFactoryPrograms[index].values;
  for (int i = 0; i < emberline2::kNumParams; ++i)
    if (rig.hostOf().getParameter(i) != wanted[i]) return false;
  return true;
}

void kernel(benchmark::State& state, const KernelCase& kernelCase, bool weq, bool meters) {
  Rig rig(static_cast<int>(state.range(0)));
  if (rig.ready()) {
    for (const Setting& s : kBusy) set(rig, s.id, s.value);
    for (const Setting& s : kernelCase.settings) set(rig, s.id, s.value);
    set(rig, ParamId::Weq, weq ? 1.0f : 0.0f);
    rig.editorMeters(meters);
  }
  rig.measure(state);
}

void factoryProgram(benchmark::State& state, int program, bool meters) {
  Rig rig(static_cast<int>(state.range(0)));
  if (rig.ready() && !selectProgram(rig, program)) {
    state.SkipWithError("the program did not load");
    return;
  }
  if (rig.ready()) rig.editorMeters(meters);
  rig.measure(state);
}

void registerAll() {
  for (const KernelCase& k : kKernels) {
    for (const bool weq : {false, true}) {
      const std::string name = std::string("kernel/") + k.name + (weq ? "/weq_on" : "/weq_off");
      benchmark::RegisterBenchmark(name.c_str(), kernel, k, weq, false)
          ->Arg(64)
          ->Arg(1024)
          ->ComputeStatistics("min", fastest);
    }
  }
  for (const bool meters : {false, true}) {
    const std::string name = std::string("meters/linked_single/") + (meters ? "editor_open" : "editor_closed");
    benchmark::RegisterBenchmark(name.c_str(), kernel, kKernels[1], false, meters)
        ->Arg(64)
        ->Arg(1024)
        ->ComputeStatistics("min", fastest);
  }
  for (const int program : {0, 16}) {
    const std::string name = "processReplacing/program_" + std::to_string(program);
    benchmark::RegisterBenchmark(name.c_str(), factoryProgram, program, false)
        ->Arg(64)
        ->Arg(1024)
        ->ComputeStatistics("min", fastest);
  }
}

}  // namespace

int main(int argc, char** argv) { return bench::runBenchmarks(argc, argv, registerAll); }
