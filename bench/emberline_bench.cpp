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

#include "effect/emberline2.h"
#include "bench/bench_support.h"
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

// One Emberline2 in its own host at 48 kHz, fed the test signal block after block.
class Rig {
 public:
  explicit Rig(int block) : block(block) {
    host.attach([this](audioMasterCallback callback) {
      plugin = new emberline2::Emberline(callback);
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
  // Hosts cannot switch this effect's programs; its own program list can, as the editor does.
  bool program(int index) {
    plugin->selectProgram(index);
    const auto& wanted = emberline2::kFactoryPrograms[index].values;
    for (int i = 0; i < emberline2::kNumParams; ++i)
      if (host.getParameter(i) != wanted[i]) return false;
    return true;
  }
  void set(ParamId id, float value) { host.setParameter(emberline2::config().indexOf(id), value); }
  void editorMeters(bool open) { plugin->meters().editorOpen.store(open ? 1 : 0); }
  void start() { host.mainsChanged(true); }

  // One host block of the signal, through the record as a host calls it.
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
  emberline2::Emberline* plugin = nullptr;  // owned by the host, which closes it
  int block;
  int position = 0;
  std::array<std::vector<float>, 2> outputs{std::vector<float>(kMaxBlock), std::vector<float>(kMaxBlock)};
};

// Runs about a second of audio before timing, so the detectors and meters have settled.
void measure(benchmark::State& state, Rig& rig, int block) {
  if (!rig.ready()) {
    state.SkipWithError("the effect did not attach");
    return;
  }
  rig.start();
  for (int done = 0; done < 48000; done += block) rig.process();
  for (auto _ : state) rig.process();
  // Frames per iteration times 1e-9, inverted: the time of one frame in nanoseconds.
  state.counters["ns_per_frame"] = benchmark::Counter(
      static_cast<double>(block) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void kernel(benchmark::State& state, const KernelCase& kernelCase, bool weq, bool meters) {
  const int block = static_cast<int>(state.range(0));
  Rig rig(block);
  if (rig.ready()) {
    for (const Setting& s : kBusy) rig.set(s.id, s.value);
    for (const Setting& s : kernelCase.settings) rig.set(s.id, s.value);
    rig.set(ParamId::Weq, weq ? 1.0f : 0.0f);
    rig.editorMeters(meters);
  }
  measure(state, rig, block);
}

void factoryProgram(benchmark::State& state, int program, bool meters) {
  const int block = static_cast<int>(state.range(0));
  Rig rig(block);
  if (rig.ready() && !rig.program(program)) {
    state.SkipWithError("the program did not load");
    return;
  }
  if (rig.ready()) rig.editorMeters(meters);
  measure(state, rig, block);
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
