// The two meters and the over counters as one kernel run advances them. They run only while the editor
// is open; the audio never depends on them.
#pragma once

#include <array>
#include <atomic>
#include <cmath>

#include "effect/biquad_section.h"
#include "effect/dsp_engine.h"
#include "effect/working_values.h"

namespace effect {

enum MeterSource : int { kMeterPre = 0, kMeterGainReduction = 1, kMeterPost = 2 };

// What one channel shows the meters for one sample.
struct MeterTap {
  double raw;   // the input as it arrived
  double pre;   // the input with the kernel's offset
  double gain;  // the detector gain the channel was given
  double post;  // the output
};

// Ballistics fixed for one run.
struct MeterLaw {
  int source = kMeterGainReduction;
  bool ppm = false;
  double attack = 1.0;   // PPM
  double release = 1.0;  // PPM
  double ppmScale = 1.0;
  double vuScale = 1.0;
  double ceiling = 1.0;
  double makeup = 1.0;
  double overThreshold = 3.0;
  double bypassFollow = 1.0;  // the 50 ms smoothers of the bypass gain-reduction reading
};

// One-pole coefficient that covers 99 % of a step in the given number of samples.
inline double meterCoefficient(double samples) noexcept {
  return 1.0 - std::pow(0.01, 1.0 / samples);
}

inline MeterLaw meterLaw(const WorkingValues& w, double rate) noexcept {
  MeterLaw law;
  law.source = w.meterSource;
  law.ppm = w.meterType >= 0.5;
  law.attack = w.ppmIntegrationMs > 0.05 ? meterCoefficient(w.ppmIntegrationMs * 0.001 * rate) : 1.0;
  law.release = meterCoefficient(w.ppmReturnMs * 0.001 * rate);
  law.ppmScale = std::pow(10.0, std::pow(w.ppmRatio, 0.6) * 0.19);
  law.vuScale = 1.4142136 * 1.096 * w.vuReferenceInverse;
  law.ceiling = w.ceilingGain;
  law.makeup = w.makeupGain;
  law.overThreshold = w.overThreshold;
  law.bypassFollow = meterCoefficient(0.05 * rate);
  return law;
}

// Float states that decay would otherwise sink into the slow subnormal range.
inline float flushTiny(float x) noexcept {
  return std::abs(x) < 1e-30f ? 0.0f : x;
}

// Loads the meter state for one kernel run when the editor is open, and stores it back when the run
// ends. While the editor is closed it does nothing, so meters and counters keep their values. The VU
// smoothers advance where they are: nothing else reads them during a run.
class MeterRun {
 public:
  // With the law worked out ahead, when the settings last changed; it outlives the run.
  MeterRun(MeterHandOff& handOff, std::array<float, 2>& overCount, std::array<float, 4>& ppmState,
           std::array<BiquadSection, 2>& vuSmoothers, const MeterLaw& ahead) noexcept
      : MeterRun(handOff, overCount, ppmState, vuSmoothers) {
    law = &ahead;
  }
  ~MeterRun() {
    if (!on) return;
    for (int c = 0; c < 2; ++c) handOff.level[c].store(level[c], std::memory_order_relaxed);
    overCount = over;
    ppmState = ppm;
  }
  MeterRun(const MeterRun&) = delete;
  MeterRun& operator=(const MeterRun&) = delete;

  bool active() const noexcept { return on; }

  // A sample of a kernel with detectors: GainRed shows each channel's gain.
  void sample(const MeterTap& left, const MeterTap& right, double o) noexcept {
    channel(0, left, o);
    channel(1, right, o);
  }

  // A bypass sample: no detector runs, so GainRed shows no reduction (VU) or the input level against
  // the PPM scale (PPM).
  void bypassSample(const MeterTap& left, const MeterTap& right, double o) noexcept {
    if (law->source != kMeterGainReduction) return sample(left, right, o);
    const std::array<const MeterTap*, 2> taps{&left, &right};
    for (int c = 0; c < 2; ++c) {
      countOver(c, taps[c]->post);
      if (!law->ppm) {
        level[c] = static_cast<float>(vu[c].process(1.0));
        continue;
      }
      ppm[c] = flushTiny(static_cast<float>(ppm[c] + law->bypassFollow * (std::abs(taps[c]->raw) - ppm[c])));
      ppm[2 + c] =
          flushTiny(static_cast<float>(ppm[2 + c] + law->bypassFollow * (std::abs(law->ppmScale) - ppm[2 + c])));
      const double target = (ppm[c] + 0.001) / (ppm[2 + c] * law->makeup + 0.001);
      level[c] = towardsReduction(level[c], target, o);
    }
  }

 private:
  void channel(int c, const MeterTap& tap, double o) noexcept {
    // The raw input: the offset would pull an exact full-scale sample just below 1.
    countOver(c, law->source == kMeterPre ? tap.raw : tap.post);
    if (law->source == kMeterGainReduction) {
      level[c] = law->ppm ? towardsReduction(level[c], std::abs(tap.gain) * law->ceiling / law->makeup, o)
                          : vuReduction(c, tap.gain);
      return;
    }
    const double magnitude = std::abs(law->source == kMeterPre ? tap.pre : tap.post);
    level[c] = law->ppm ? towardsLevel(level[c], magnitude * law->ppmScale, o)
                        : static_cast<float>(vu[c].process(magnitude * law->vuScale));
  }

  // A run of samples at or above full scale; one below restarts it unless it already reached the
  // threshold, which the driver turns into the over flag.
  void countOver(int c, double x) noexcept {
    if (std::abs(x) >= 1.0)
      over[c] += 1.0f;
    else if (over[c] < law->overThreshold)
      over[c] = 0.0f;
  }

  float vuReduction(int c, double gain) noexcept {
    const double e = std::abs(gain) * law->ceiling;
    if (e < 0.01) return 1.0f;
    return static_cast<float>(vu[c].process(e / law->makeup));
  }

  // PPM level: rises with the integration time, falls with the return time.
  float towardsLevel(float current, double target, double o) const noexcept {
    const double c = current < target ? law->attack : law->release;
    return flushTiny(static_cast<float>(current + c * (target - current) + o));
  }
  // PPM gain reduction: more reduction (a falling value) is the fast direction.
  float towardsReduction(float current, double target, double o) const noexcept {
    const double c = current > target ? law->attack : law->release;
    return flushTiny(static_cast<float>(current + c * (target - current) + o));
  }

  MeterRun(MeterHandOff& handOff, std::array<float, 2>& overCount, std::array<float, 4>& ppmState,
           std::array<BiquadSection, 2>& vuSmoothers) noexcept
      : handOff(handOff),
        overCount(overCount),
        ppmState(ppmState),
        vu(vuSmoothers),
        on(handOff.editorOpen.load(std::memory_order_relaxed) != 0) {
    if (!on) return;
    for (int c = 0; c < 2; ++c) level[c] = handOff.level[c].load(std::memory_order_relaxed);
    over = overCount;
    ppm = ppmState;
  }

  MeterHandOff& handOff;
  std::array<float, 2>& overCount;
  std::array<float, 4>& ppmState;
  std::array<BiquadSection, 2>& vu;
  const bool on;
  const MeterLaw* law = nullptr;
  std::array<float, 2> level;
  std::array<float, 2> over;
  std::array<float, 4> ppm;
};

}  // namespace effect
