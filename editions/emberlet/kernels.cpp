// Every compressing kernel shapes the input with the 15 Hz high-pass and the two shelves, lets the
// detector look ahead attackLength + 1 samples in the signal ring, clamps the gain-applied sample to
// full scale and parks it in the output ring until L samples have passed since its input arrived.
#include "editions/emberlet/kernels.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "editions/emberlet/laws.h"

namespace emberlet {

using namespace effect::steps;

namespace {

enum WorkBuffer : int { kInLeft = 0, kInRight = 1, kOutLeft = 2, kOutRight = 3 };

// Write and read positions, shared by all rings and advancing modulo L + 1.
struct RingCursor {
  int write;
  int read;
  int mask;
  void advance() noexcept {
    write = (write + 1) & mask;
    read = (read + 1) & mask;
  }
};

// What every compressing kernel derives once per piece.
struct RunSetup {
  ShelfGains shelves;
  FollowLaw envelope;
  GainCurve curve;
  double outputGain;
};

RunSetup runSetup(const WorkingValues& w, const TimeConstants& tc) noexcept {
  RunSetup run;
  run.shelves = {w.lowGain, w.highGain};
  run.envelope.rise = tc.attack;
  run.envelope.fall = tc.release;
  run.curve.kneeMode = w.knee.mode;
  run.curve.knee = w.knee.amount;
  run.curve.u = kneeBend(w.knee.amount);
  run.curve.sense = w.driveGain;
  run.outputGain = w.outputGain;
  return run;
}

// The 15 Hz high-pass, then the shelves; the detector listens to what comes out.
double frontEnd(ChannelFilters& f, double x, const RunSetup& run, double o) noexcept {
  return shelve(f, highPass15(f.highPass, x, o), run.shelves, o);
}

// A look-ahead peak detector with its envelope: the gain for the sample leaving the window now.
struct Detector {
  double* peaks;
  double env;

  double gain(double level, const RingCursor& at, const RunSetup& run, double o) noexcept {
    fillPeaks(peaks, at.write, at.read, at.mask, level);
    const double m = peaks[at.read] + kPeakFloor + o;
    peaks[at.read] = 0.0;
    env = follow(env, m, 0.0, 0.0, run.envelope);
    return curveGain(env, run.curve);
  }
};

// One channel's rings and work buffers.
struct Channel {
  const double* in;
  double* out;
  double* signal;
  double* output;
};

}  // namespace

void Kernels::run(Kernel kernel, int count) noexcept {
  switch (kernel) {
    case Kernel::Bypass: return bypass(count);
    case Kernel::Mono: return mono(count);
    case Kernel::StereoLinked: return stereoLinked(count);
    case Kernel::StereoUnlinked: return stereoUnlinked(count);
  }
}

effect::MeterRun Kernels::meterRun() noexcept {
  return effect::MeterRun(e.handOff, e.overCounts, e.unusedPpmState, e.vuSmoothers, e.w.meters, e.sampleRate);
}

// The input delayed by L samples without any gain. Only the dry rings move; the compressor's rings and
// envelopes stay as they were.
void Kernels::bypass(int count) noexcept {
  RingCursor at{e.write, e.read, e.mask};
  const std::array<const double*, 2> in{e.workBuffers[kInLeft].data(), e.workBuffers[kInRight].data()};
  const std::array<double*, 2> out{e.workBuffers[kOutLeft].data(), e.workBuffers[kOutRight].data()};
  const std::array<double*, 2> dry{e.rings[kDryLeft].data(), e.rings[kDryRight].data()};
  // The needles read the makeup gain as "no reduction".
  const double noReduction = e.w.makeupValue;
  effect::MeterRun meters = meterRun();
  double o = e.antiDenormal;

  for (int i = 0; i < count; ++i) {
    o = -o;
    std::array<Input, 2> x;
    for (int c = 0; c < 2; ++c) {
      x[c] = takeInput(in[c], i, o);
      dry[c][at.write] = x[c].x;
    }
    at.advance();
    for (int c = 0; c < 2; ++c) out[c][i] = dry[c][at.write];
    if (meters.active())
      meters.sample({x[0].raw, x[0].x, noReduction, out[0][i]}, {x[1].raw, x[1].x, noReduction, out[1][i]}, o);
  }

  e.antiDenormal = o;
  e.write = at.write;
  e.read = at.read;
}

// One chain on the left states. With a stereo input the two channels are averaged; the raw second
// input also goes into the right output ring, so a switch to a stereo kernel finds delayed input there.
void Kernels::mono(int count) noexcept {
  const RunSetup run = runSetup(e.w, e.tc);
  RingCursor at{e.write, e.read, e.mask};
  ChannelFilters filters = e.filters[0];
  Detector detector{e.rings[kPeakLeft].data(), e.envelopes[0]};
  const double* inL = e.workBuffers[kInLeft].data();
  const double* inR = e.workBuffers[kInRight].data();
  double* outL = e.workBuffers[kOutLeft].data();
  double* outR = e.workBuffers[kOutRight].data();
  double* signal = e.rings[kSignalLeft].data();
  double* output = e.rings[kOutputLeft].data();
  double* passed = e.rings[kOutputRight].data();
  const bool average = stereoInput;
  effect::MeterRun meters = meterRun();
  double o = e.antiDenormal;

  for (int i = 0; i < count; ++i) {
    o = -o;
    const Input left = takeInput(inL, i, o);
    const double right = limitInput(inR[i]);
    const double x = average ? (left.x + right) * 0.5 : left.x;
    const double s = frontEnd(filters, x, run, o);
    signal[at.write] = s;
    const double g = detector.gain(std::abs(s * kPeakMargin), at, run, o);
    output[at.read] = clipToFullScale(signal[at.read] * g);
    passed[at.write] = right;
    at.advance();
    const double y = output[at.write] * run.outputGain;
    outL[i] = y;
    outR[i] = y;
    if (meters.active()) {
      const effect::MeterTap tap{average ? (left.raw + right) * 0.5 : left.raw, x, g, y};
      meters.sample(tap, tap, o);
    }
  }

  e.antiDenormal = o;
  e.write = at.write;
  e.read = at.read;
  e.filters[0] = filters;
  e.envelopes[0] = detector.env;
}

// One detector on the louder channel; its gain multiplies both.
void Kernels::stereoLinked(int count) noexcept {
  const RunSetup run = runSetup(e.w, e.tc);
  RingCursor at{e.write, e.read, e.mask};
  std::array<ChannelFilters, 2> filters = e.filters;
  Detector detector{e.rings[kPeakLeft].data(), e.envelopes[0]};
  const std::array<Channel, 2> ch{{
      {e.workBuffers[kInLeft].data(), e.workBuffers[kOutLeft].data(), e.rings[kSignalLeft].data(),
       e.rings[kOutputLeft].data()},
      {e.workBuffers[kInRight].data(), e.workBuffers[kOutRight].data(), e.rings[kSignalRight].data(),
       e.rings[kOutputRight].data()},
  }};
  effect::MeterRun meters = meterRun();
  double o = e.antiDenormal;

  for (int i = 0; i < count; ++i) {
    o = -o;
    std::array<Input, 2> x;
    std::array<double, 2> s;
    for (int c = 0; c < 2; ++c) {
      x[c] = takeInput(ch[c].in, i, o);
      s[c] = frontEnd(filters[c], x[c].x, run, o);
      ch[c].signal[at.write] = s[c];
    }
    const double level = std::max(std::abs(s[0] * kPeakMargin), std::abs(s[1] * kPeakMargin));
    const double g = detector.gain(level, at, run, o);
    for (int c = 0; c < 2; ++c) ch[c].output[at.read] = clipToFullScale(ch[c].signal[at.read] * g);
    at.advance();
    for (int c = 0; c < 2; ++c) ch[c].out[i] = ch[c].output[at.write] * run.outputGain;
    if (meters.active())
      meters.sample({x[0].raw, x[0].x, g, ch[0].out[i]}, {x[1].raw, x[1].x, g, ch[1].out[i]}, o);
  }

  e.antiDenormal = o;
  e.write = at.write;
  e.read = at.read;
  e.filters = filters;
  e.envelopes[0] = detector.env;
}

// A detector per channel, each with its own peak ring and envelope.
void Kernels::stereoUnlinked(int count) noexcept {
  const RunSetup run = runSetup(e.w, e.tc);
  RingCursor at{e.write, e.read, e.mask};
  std::array<ChannelFilters, 2> filters = e.filters;
  std::array<Detector, 2> detectors{{{e.rings[kPeakLeft].data(), e.envelopes[0]},
                                      {e.rings[kPeakRight].data(), e.envelopes[1]}}};
  const std::array<Channel, 2> ch{{
      {e.workBuffers[kInLeft].data(), e.workBuffers[kOutLeft].data(), e.rings[kSignalLeft].data(),
       e.rings[kOutputLeft].data()},
      {e.workBuffers[kInRight].data(), e.workBuffers[kOutRight].data(), e.rings[kSignalRight].data(),
       e.rings[kOutputRight].data()},
  }};
  effect::MeterRun meters = meterRun();
  double o = e.antiDenormal;

  for (int i = 0; i < count; ++i) {
    o = -o;
    std::array<Input, 2> x;
    std::array<double, 2> g;
    for (int c = 0; c < 2; ++c) {
      x[c] = takeInput(ch[c].in, i, o);
      const double s = frontEnd(filters[c], x[c].x, run, o);
      ch[c].signal[at.write] = s;
      g[c] = detectors[c].gain(std::abs(s * kPeakMargin), at, run, o);
      ch[c].output[at.read] = clipToFullScale(ch[c].signal[at.read] * g[c]);
    }
    at.advance();
    for (int c = 0; c < 2; ++c) ch[c].out[i] = ch[c].output[at.write] * run.outputGain;
    if (meters.active())
      meters.sample({x[0].raw, x[0].x, g[0], ch[0].out[i]}, {x[1].raw, x[1].x, g[1], ch[1].out[i]}, o);
  }

  e.antiDenormal = o;
  e.write = at.write;
  e.read = at.read;
  e.filters = filters;
  e.envelopes[0] = detectors[0].env;
  e.envelopes[1] = detectors[1].env;
}

}  // namespace emberlet
