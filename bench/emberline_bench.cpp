// Cost of the Emberline2 audio path in nanoseconds per stereo frame at 48 kHz: each kernel with WEQ off
// and on at two host block sizes, editor meters on and off, and whole factory programs. The effect runs
// in our own host and is called through its record, as a real host calls it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "effect/emberline2.h"
#include "platform/vsthost/vst_host.h"

namespace {

using effect::ParamId;

constexpr float kRate = 48000.0f;
constexpr int kMaxBlock = 1024;
// Long enough that the detectors see attacks, sustains and releases rather than a steady state.
constexpr int kSignalFrames = 1 << 17;

// Decaying tone bursts over a noise bed, different on the two channels, so detectors attack, hold
// and release all the time.
std::array<std::vector<float>, 2> makeSignal() {
  std::array<std::vector<float>, 2> signal{std::vector<float>(kSignalFrames), std::vector<float>(kSignalFrames)};
  std::uint64_t state = 0x2545F4914F6CDD1Dull;
  const auto noise = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<double>(state >> 11) / 4503599627370496.0 - 1.0;
  };
  constexpr int kBurst = 6000;  // 125 ms
  for (int i = 0; i < kSignalFrames; ++i) {
    const int burst = i / kBurst;
    const double age = static_cast<double>(i % kBurst) / kRate;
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

const std::array<std::vector<float>, 2>& testSignal() {
  static const auto signal = makeSignal();
  return signal;
}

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

// The machine is shared: the fastest repetition is the one least disturbed.
double fastest(const std::vector<double>& v) {
  return *std::min_element(v.begin(), v.end());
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

// The effect reads and writes per-user preferences; the benchmark keeps them in a folder of its own.
class ScratchSettings {
 public:
  ScratchSettings() {
    std::string pattern = (std::filesystem::temp_directory_path() / "emberline-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) dir = pattern;
    ::setenv("VOQ_SETTINGS_ROOT", dir.empty() ? "/nonexistent-emberline-bench" : dir.c_str(), 1);
  }
  ~ScratchSettings() {
    std::error_code error;
    if (!dir.empty()) std::filesystem::remove_all(dir, error);
  }
  ScratchSettings(const ScratchSettings&) = delete;
  ScratchSettings& operator=(const ScratchSettings&) = delete;

 private:
  std::filesystem::path dir;
};

}  // namespace

int main(int argc, char** argv) {
  const ScratchSettings settings;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  registerAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
