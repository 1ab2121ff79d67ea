// Cost of the Emberlet audio path in nanoseconds per stereo frame at 48 kHz: each of the four kernels
// at two host block sizes, and the linked kernel with the editor's meters running. The effect runs in
// our own host and is called through its record, as a real host calls it.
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
#include <vector>

#include "editions/emberlet/emberlet.h"
#include "platform/vsthost/vst_host.h"

namespace {

constexpr float kRate = 48000.0f;
constexpr int kMaxBlock = 1024;
constexpr int kSignalFrames = 1 << 17;

// Decaying tone bursts over a noise bed, different on the two channels, so the detector attacks and
// releases all the time.
std::array<std::vector<float>, 2> makeSignal() {
  std::array<std::vector<float>, 2> signal{std::vector<float>(kSignalFrames), std::vector<float>(kSignalFrames)};
  std::uint64_t state = 0x2545F4914F6CDD1Dull;
  const auto noise = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<double>(state >> 11) / 4503599627370496.0 - 1.0;
  };
  constexpr int kBurst = 6000;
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

// The machine is shared: the fastest repetition is the one least disturbed.
double fastest(const std::vector<double>& v) {
  return *std::min_element(v.begin(), v.end());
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

// The effect reads and writes per-user preferences; the benchmark keeps them in a folder of its own.
class ScratchSettings {
 public:
  ScratchSettings() {
    std::string pattern = (std::filesystem::temp_directory_path() / "emberlet-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) dir = pattern;
    ::setenv("VOQ_SETTINGS_ROOT", dir.empty() ? "/nonexistent-emberlet-bench" : dir.c_str(), 1);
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
