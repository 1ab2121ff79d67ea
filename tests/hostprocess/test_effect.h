// A small effect process as a product would build it on the library: one control of every
// mapping, a master bypass, two meters, and a render that applies gain and counts what it did.
// The tests, the fuzzer and the thread test share it.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "hostlib/core/process_type.h"
#include "hostlib/core/pstring.h"
#include "hostlib/process/chunk_data_parser.h"
#include "hostlib/process/effect_process.h"
#include "hostlib/process/plugin_control.h"
#include "platform/kova/kova_types.h"

namespace hostprocesstest {

using namespace hostlib;

inline constexpr UnitPrefix kHzPrefixes[] = {{"", 1.0}, {"k", 1000.0}};

enum Control : int32_t { kBypass = 1, kGain, kFreq, kMode, kInvert, kMix, kControlCount = kMix };

class TestEffect : public CEffectProcessOL {
 public:
  explicit TestEffect(int16_t channels = 2) {
    numInputs = channels;
    numOutputs = channels;
    AddControl(new CPluginControl_OnOff(KovaFourCC("Byp "), "Master Bypass\nBypass\nByp", 0, 1));
    SetMasterBypassControl(kBypass);
    auto* gain = new CPluginControl_Linear(KovaFourCC("Gain"), "Gain", -24.0, 24.0, 0.5, 0.0, 1);
    gain->SetUnit("dB");
    AddControl(gain);
    auto* freq =
        new CPluginControl_Log(KovaFourCC("Freq"), "Tone Frequency\nFreq", 20.0, 20000.0, 200, 1000.0, 1, kHzPrefixes);
    freq->SetUnit("Hz");
    AddControl(freq);
    AddControl(new CPluginControl_Discrete(KovaFourCC("Mode"), "Mode", 0, 3, 0, 1));
    AddControl(new CPluginControl_OnOff(KovaFourCC("Inv "), "Invert", 0, 1));
    auto* mix =
        new CPluginControl_Piecewise(KovaFourCC("Mix "), "Mix", {0.0, 50.0, 100.0}, {0.25, 0.75}, 101, 100.0, 1);
    mix->SetUnit("%");
    AddControl(mix);
    AddMeter("Output Left", kMeterTypeOutput);
    AddMeter("Output Right", kMeterTypeOutput);
  }

  // Gain in dB from its control, the polarity switch, and the bypass; peak meters in 1/1000.
  int32_t Render(uint8_t bypassed) override {
    ++renders;
    lastBypass = bypassed;
    const SQemConnection* in0 = GetInputConnection(0);
    if (in0 == nullptr) return 0;
    const int32_t n = in0->sampleCount;
    const auto* gainControl = static_cast<const CPluginControl_Continuous*>(ControlAt(kGain));
    const auto* invert = static_cast<const CPluginControl_OnOff*>(ControlAt(kInvert));
    double factor = std::pow(10.0, gainControl->GetCurrentDouble() / 20.0);
    if (invert->GetCurrentIndex() != 0) factor = -factor;
    if (bypassed != 0) factor = 1.0;
    for (int32_t c = 0; c < numOutputs; ++c) {
      const SQemConnection* in = GetInputConnection(c) != nullptr ? GetInputConnection(c) : in0;
      SQemConnection* out = GetOutputConnection(c);
      if (out == nullptr || in->buffer == nullptr || out->buffer == nullptr) continue;
      float peak = 0.0f;
      for (int32_t i = 0; i < n; ++i) {
        out->buffer[i] = static_cast<float>(in->buffer[i] * factor);
        peak = std::max(peak, std::fabs(out->buffer[i]));
      }
      out->sampleCount = n;
      if (c < 2) {
        const auto milli = static_cast<int32_t>(std::min(peak, 1000.0f) * 1000.0f);
        int32_t held = meterPeaks[c].load(std::memory_order_relaxed);
        while (milli > held && !meterPeaks[c].compare_exchange_weak(held, milli, std::memory_order_relaxed)) {
        }
        if (peak > 1.0f) clipFlags[c].store(1, std::memory_order_relaxed);
      }
    }
    return n;
  }

  // Called under the group lock while the engine renders: takes and resets the peaks.
  void ReadMeters(int32_t* values, uint8_t* clips) override {
    ++meterReads;
    for (int c = 0; c < 2; ++c) {
      values[c] = meterPeaks[c].exchange(0, std::memory_order_relaxed);
      clips[c] = clipFlags[c].exchange(0, std::memory_order_relaxed);
    }
  }

  std::atomic<int32_t> renders{0};
  std::atomic<uint8_t> lastBypass{0};
  int32_t meterReads = 0;
  std::atomic<int32_t> meterPeaks[2] = {0, 0};
  std::atomic<uint8_t> clipFlags[2] = {0, 0};
};

// A process type reduced to what a process asks of its owner: its kind, its options (query n
// answers 1 when option n is set), its name and a page table.
class FakeType : public CProcessType {
 public:
  explicit FakeType(int32_t processKind, std::set<int32_t> optionSet = {}) : options(std::move(optionSet)) {
    kind = processKind;
  }
  int32_t GetInputChannelCount(int32_t, int16_t* count) override {
    if (count) *count = 2;
    return 0;
  }
  int32_t GetOutputChannelCount(int32_t, int16_t* count) override {
    if (count) *count = 2;
    return 0;
  }
  int32_t QueryCapability(int32_t query, int32_t* answer) override {
    if (answer) *answer = options.count(query) != 0 ? answerFor(query) : 0;
    return 0;
  }
  int32_t GetName(int16_t n, uint8_t* name) override {
    PStrAssign(name, "Test Stereo");
    return 0;
  }
  const uint8_t* GetPageTable(uint32_t code) override { return pageTable.empty() ? nullptr : pageTable.data(); }

  std::set<int32_t> options;
  int32_t roleMask = 0;
  std::vector<uint8_t> pageTable;

 private:
  int32_t answerFor(int32_t query) const { return query == 21 ? roleMask : 1; }
};

// One long-lived type per kind and option set. Types live for the whole module in a host, and
// tests share them the same way (a type is never torn down while a process may still name it).
inline FakeType& SharedType(int32_t kind, const std::set<int32_t>& options) {
  static auto* types = new std::vector<FakeType*>;
  for (FakeType* type : *types) {
    int32_t typeKind = 0;
    type->GetTypeKind(&typeKind);
    if (typeKind == kind && type->options == options) return *type;
  }
  types->push_back(new FakeType(kind, options));
  return *types->back();
}

// Every control's stored value, in control order.
inline std::vector<int32_t> HostValues(const CProcess& process) {
  std::vector<int32_t> values;
  for (int32_t i = 1; i <= process.ControlCount(); ++i) values.push_back(process.ControlAt(i)->GetHostValue());
  return values;
}

// The controls chunk the process saves, in the room its size request asks for; empty when the
// process refuses to write it.
inline std::vector<uint8_t> ChunkOf(CEffectProcess& process) {
  int32_t size = 0;
  if (process.GetChunkSize(kControlsChunkId, &size) != 0 || size < static_cast<int32_t>(kChunkHeaderBytes)) return {};
  std::vector<uint8_t> chunk(static_cast<size_t>(size), 0);
  if (process.GetChunk(kControlsChunkId, reinterpret_cast<SQemPlugInChunk*>(chunk.data())) != 0) return {};
  return chunk;
}

// A controls chunk written from a parser, as another instance (or a hostile file) would.
inline std::vector<uint8_t> ChunkFrom(const ChunkDataParser& parser) {
  std::vector<uint8_t> chunk(static_cast<size_t>(parser.GetChunkSize()), 0);
  parser.Write(chunk.data());
  reinterpret_cast<SQemPlugInChunk*>(chunk.data())->chunkId = kControlsChunkId;
  return chunk;
}

inline int32_t SetControlsChunk(CEffectProcess& process, std::vector<uint8_t>& chunk) {
  return process.SetChunk(kControlsChunkId, reinterpret_cast<SQemPlugInChunk*>(chunk.data()));
}

inline uint8_t CompareControlsChunk(CEffectProcess& process, std::vector<uint8_t>& chunk) {
  uint8_t equal = 9;
  process.CompareChunk(reinterpret_cast<SQemPlugInChunk*>(chunk.data()), &equal);
  return equal;
}

}  // namespace hostprocesstest
