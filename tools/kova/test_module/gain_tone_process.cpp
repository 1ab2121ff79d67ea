/*
 * Builds the effect's controls and two output meters once, then renders each block from the
 * current control values. Gain in decibels becomes a linear factor (+6 dB ≈ 2.0, −24 dB ≈ 0.063),
 * negated when Invert is on. A one-pole filter per output channel keeps its state across calls,
 * and the mix blends the shaped, gained signal with the dry input. Render folds each channel's
 * block peak into an atomic held peak and a clip flag. ReadMeters takes both and zeroes them, so a
 * peak is held from one meter read to the next rather than per block.
 */
#include "tools/kova/test_module/gain_tone_process.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "hostlib/process/plugin_control.h"

namespace kovatestmodule {

namespace {

using namespace hostlib;

constexpr UnitPrefix kHertzPrefixes[] = {{"", 1.0}, {"k", 1000.0}};
constexpr int32_t kAutomatable = 1;
constexpr int32_t kToneSteps = 200;
// Meters count in thousandths of full scale.
constexpr float kMeterScale = 1000.0f;

// Casts a reference, not a pointer, so a control of another kind at that index throws
// std::bad_cast instead of yielding null.
const CPluginControl_Continuous& Continuous(const CProcess& process, int32_t index) {
  return dynamic_cast<const CPluginControl_Continuous&>(*process.ControlAt(index));
}

const CPluginControl_Discrete& Discrete(const CProcess& process, int32_t index) {
  return dynamic_cast<const CPluginControl_Discrete&>(*process.ControlAt(index));
}

}  // namespace

CGainToneProcess::CGainToneProcess() {
  AddControl(new CPluginControl_OnOff(KovaFourCC("Byp "), "Master Bypass\nBypass\nByp", 0, kAutomatable));
  SetMasterBypassControl(kBypassControl);
  auto* gain = new CPluginControl_Linear(KovaFourCC("Gain"), "Gain", -24.0, 24.0, 0.5, 0.0, kAutomatable);
  gain->SetUnit("dB");
  AddControl(gain);
  auto* tone = new CPluginControl_Log(KovaFourCC("Tone"), "Tone Frequency\nTone", 20.0, 20000.0, kToneSteps, 20000.0,
                                      kAutomatable, kHertzPrefixes);
  tone->SetUnit("Hz");
  AddControl(tone);
  AddControl(new CPluginControl_Discrete(KovaFourCC("Shap"), "Tone Shape\nShape", kLowPass, kFlat, kFlat, kAutomatable));
  AddControl(new CPluginControl_OnOff(KovaFourCC("Inv "), "Invert", 0, kAutomatable));
  auto* mix = new CPluginControl_Piecewise(KovaFourCC("Mix "), "Mix", {0.0, 50.0, 100.0}, {0.25, 0.75}, 101, 100.0,
                                           kAutomatable);
  mix->SetUnit("%");
  AddControl(mix);
  AddMeter("Output Left", kMeterTypeOutput);
  AddMeter("Output Right", kMeterTypeOutput);
}

int32_t CGainToneProcess::Render(uint8_t bypassed) {
  const SQemConnection* first = GetInputConnection(0);
  if (first == nullptr || first->buffer == nullptr) return 0;
  // A negative sample count becomes an empty block: the loops run zero times, each output gets a
  // sample count of 0, and 0 is returned.
  const int32_t n = std::max(first->sampleCount, 0);
  // Control values are atomic; everything below is computed once per call.
  const double gain = std::pow(10.0, Continuous(*this, kGainControl).GetCurrentDouble() / 20.0) *
                      (Discrete(*this, kInvertControl).GetCurrentIndex() != 0 ? -1.0 : 1.0);
  const double tone = Continuous(*this, kToneControl).GetCurrentDouble();
  const int32_t shape = Discrete(*this, kShapeControl).GetCurrentIndex();
  // Mix is a percentage, so 75 gives 0.75 wet and 0.25 dry.
  const double wet = std::clamp(Continuous(*this, kMixControl).GetCurrentDouble() / 100.0, 0.0, 1.0);
  // A rate of zero or below becomes 1, so the division in the coefficient stays finite.
  const double rate = std::max(GetSampleRate(), 1);
  // One-pole coefficient 1 − e^(−2π·f/rate), with f capped at half the rate. At 48000 Hz, a 1000
  // Hz tone gives 1 − e^(−0.1309) ≈ 0.123, and the 20000 Hz default gives 1 − e^(−2.618) ≈ 0.927.
  const double coefficient = 1.0 - std::exp(-2.0 * std::numbers::pi * std::min(tone, rate / 2.0) / rate);

  for (int32_t c = 0; c < numOutputs && c < kMaxOfflinePorts; ++c) {
    // An output without an input of its own reads input 0, so one input feeds every output.
    const SQemConnection* in = c < numInputs && GetInputConnection(c) != nullptr ? GetInputConnection(c) : first;
    SQemConnection* out = GetOutputConnection(c);
    if (out == nullptr || out->buffer == nullptr || in->buffer == nullptr) continue;
    // Each output channel has its own filter state, and it is saved at the end of the block, so
    // consecutive blocks filter without a break.
    double state = toneState[static_cast<std::size_t>(c)];
    float peak = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
      const double x = in->buffer[i];
      state += coefficient * (x - state);
      // High-pass is the input minus the low-passed signal. The state advances for every shape and
      // under bypass, so changing shape never resumes from an old value.
      const double toned = shape == kLowPass ? state : shape == kHighPass ? x - state : x;
      const double y = bypassed != 0 ? x : wet * gain * toned + (1.0 - wet) * x;
      out->buffer[i] = static_cast<float>(y);
      // The peak is measured on the float actually written, after rounding.
      peak = std::max(peak, std::fabs(out->buffer[i]));
    }
    toneState[static_cast<std::size_t>(c)] = state;
    out->sampleCount = n;
    if (c < kMeters) {
      // Clamping to 1000 before scaling keeps the conversion within int32_t: a peak of 0.5 holds
      // 500, and 1000 or more holds 1,000,000.
      const auto held = static_cast<int32_t>(std::min(peak, 1000.0f) * kMeterScale);
      int32_t current = peaks[c].load(std::memory_order_relaxed);
      // Raises the held peak only when this one is larger. On failure, compare_exchange_weak
      // reloads current, so a reset by ReadMeters or a spurious failure simply retries against the
      // fresh value.
      while (held > current && !peaks[c].compare_exchange_weak(current, held, std::memory_order_relaxed)) {
      }
      if (peak > 1.0f) clips[c].store(1, std::memory_order_relaxed);
    }
  }
  return n;
}

void CGainToneProcess::ReadMeters(int32_t* values, uint8_t* clipped) {
  for (int c = 0; c < kMeters; ++c) {
    // exchange reads and zeroes in one step, so a peak that Render stores meanwhile is counted in
    // either this read or the next.
    values[c] = peaks[c].exchange(0, std::memory_order_relaxed);
    clipped[c] = clips[c].exchange(0, std::memory_order_relaxed);
  }
}

}  // namespace kovatestmodule
