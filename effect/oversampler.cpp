#include "effect/oversampler.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace {

struct UpMode {
  int flag;
  int latency;
  int taps;  // 0: polynomial
  HalfBandWindow window;
  int age;
};

// In priority order. An N-tap half-band FIR reads (N + 1) / 2 past inputs, and passes the one in the
// middle of them through unfiltered.
constexpr std::array<UpMode, 4> kUpModes = {{
    {Oversampler::kPolynomial, 2, 0, HalfBandWindow::kBlackman, 1},
    {Oversampler::kFir63, 15, 63, HalfBandWindow::kBlackman, 16},
    {Oversampler::kFir127, 31, 127, HalfBandWindow::kHann, 32},
    {Oversampler::kFir255, 63, 255, HalfBandWindow::kBlackman, 64},
}};

struct DownMode {
  int flag;
  int latency;
  int postDelayAge;
};

constexpr std::array<DownMode, 3> kDownModes = {{
    {Oversampler::kDecimate, 2, 0},
    {Oversampler::kFirDecimator, 63, 64},
    {Oversampler::kDecimateDelayed, 1, 1},
}};

constexpr int kDecimatorTaps = 255;
constexpr int kDecimatorPairs = (kDecimatorTaps + 1) / 4;
// Age of the sample under the centre tap, counted from the newest sample before a pair is stored.
constexpr int kDecimatorCentreAge = 2 * kDecimatorPairs;

// sin(pi i / 2) leaves rounding residue rather than 0 at even offsets; flushing it keeps those taps
// exactly 0, which is what lets the filter loops skip them.
constexpr double kTapFloor = 1e-16;

double halfBandWindow(HalfBandWindow window, int offset, int taps) noexcept {
  const double phase = 2.0 * std::numbers::pi * offset / taps;
  switch (window) {
    case HalfBandWindow::kBlackman:
      return 0.42 + 0.5 * std::cos(phase) + 0.08 * std::cos(2.0 * phase);
    case HalfBandWindow::kHann:
      return 0.5 + 0.5 * std::cos(phase);
  }
  return 1.0;
}

// Cubic (four-point Lagrange) value halfway between x[n - 2] and x[n - 1], from newest = x[n],
// previous = x[n - 1], older = x[n - 2] and oldest = x[n - 3].
double cubicMidpoint(double newest, double previous, double older, double oldest) noexcept {
  const double a = previous;
  const double b = newest;
  const double c = older;
  const double d = oldest / 2.0;
  return a + 0.25 * (b - 2.5 * a + 2.0 * c - d) + 0.125 * (d + 1.5 * a - 0.5 * b - 1.5 * c) +
         0.5 * (0.5 * c - 0.5 * b);
}

}  // namespace

void designHalfBand(std::span<double> taps, HalfBandWindow window, double gain) noexcept {
  const int count = static_cast<int>(taps.size());
  const int centre = (count - 1) / 2;
  // Both windows are exactly 1 at the centre, but Blackman's terms do not add up to 1 in binary.
  taps[centre] = gain * 0.5;
  for (int i = 1; i <= centre; ++i) {
    const double ideal = std::sin(std::numbers::pi * i / 2.0) / ((count + 1) * std::sin(std::numbers::pi * i / count));
    double tap = ideal * halfBandWindow(window, i, count);
    if (std::fabs(tap) < kTapFloor) tap = 0.0;
    taps[centre + i] = gain * tap;
    taps[centre - i] = gain * tap;
  }
}

Oversampler::Oversampler(int modeFlags) noexcept : flags(modeFlags) {
  const auto up = std::find_if(kUpModes.begin(), kUpModes.end(), [&](const UpMode& m) { return flags & m.flag; });
  if (up != kUpModes.end()) {
    latency += up->latency;
    upAge = up->age;
    upTapCount = up->taps;
    upKind = up->taps == 0 ? UpKind::kPolynomial : UpKind::kFir;
    if (upKind == UpKind::kFir) {
      const std::span<double> table = up->taps == 63    ? std::span<double>(upTable63)
                                      : up->taps == 127 ? std::span<double>(upTable127)
                                                        : std::span<double>(upTable255);
      // Every other output of the up-sampler is an inserted zero, which halves the level; 2 restores it.
      designHalfBand(table, up->window, 2.0);
    }
  }

  const auto down =
      std::find_if(kDownModes.begin(), kDownModes.end(), [&](const DownMode& m) { return flags & m.flag; });
  if (down != kDownModes.end()) {
    latency += down->latency;
    postDelayAge = down->postDelayAge;
    downKind = down->flag == kDecimate ? DownKind::kDecimate
               : down->flag == kFirDecimator ? DownKind::kFir
                                              : DownKind::kDecimateDelayed;
    if (downKind == DownKind::kFir) designHalfBand(downTable255, HalfBandWindow::kHann, 1.0);
  }

  reset();
}

std::span<const double> Oversampler::upsamplerTaps() const noexcept {
  switch (upTapCount) {
    case 63:
      return upTable63;
    case 127:
      return upTable127;
    case 255:
      return upTable255;
    default:
      return {};
  }
}

std::span<const double> Oversampler::decimatorTaps() const noexcept {
  if (downKind == DownKind::kFir) return downTable255;
  return {};
}

void Oversampler::reset() noexcept {
  upHistory.clear();
  downHistory.clear();
  output.fill(0.0);
  polynomialHistory.fill(0.0);
  heldSample = 0.0;
}

void Oversampler::upsample(double* buffer, int n) noexcept {
  assert(n <= kMaxUpsampleInput);
  n = std::clamp(n, 0, kMaxUpsampleInput);
  const UpKind kind = (flags & kRepeat) != 0 ? UpKind::kNone : upKind;
  if (kind == UpKind::kFir) {
    upsampleFir(buffer, n, output.data());
  } else if (kind == UpKind::kPolynomial) {
    upsamplePolynomial(buffer, n, output.data());
  } else {
    for (int k = 0; k < n; ++k) {
      output[2 * k] = buffer[k];
      output[2 * k + 1] = buffer[k];
    }
  }
  std::copy_n(output.data(), 2 * n, buffer);
}

// Each input yields the value halfway between the inputs of ages upAge + 1 and upAge, then the input
// of age upAge itself: the delay is 2 upAge + 1 samples of the doubled rate.
void Oversampler::upsampleFir(const double* in, int n, double* out) noexcept {
  const double* const centre = upsamplerTaps().data() + upTapCount / 2;
  const int pairs = upAge;
  for (int k = 0; k < n; ++k) {
    upHistory.push(in[k]);
    const double* const x = upHistory.newest();
    double sum = 0.0;
    for (int j = 0; j < pairs; ++j) sum += centre[2 * j + 1] * (x[-(pairs - j)] + x[-(pairs + 1 + j)]);
    out[2 * k] = sum;
    out[2 * k + 1] = centre[0] * x[-pairs];
  }
}

// The interpolated value lies between the two previous inputs, so it is emitted before the previous
// input itself.
void Oversampler::upsamplePolynomial(const double* in, int n, double* out) noexcept {
  auto& h = polynomialHistory;
  for (int k = 0; k < n; ++k) {
    h = {in[k], h[0], h[1], h[2]};
    out[2 * k] = cubicMidpoint(h[0], h[1], h[2], h[3]);
    out[2 * k + 1] = h[1];
  }
}

void Oversampler::downsample(double* buffer, int twoN) noexcept {
  const int n = std::max(twoN, 0) / 2;
  if (downKind != DownKind::kFir) {
    for (int k = 0; k < n; ++k) buffer[k] = buffer[2 * k];
    return;
  }
  const double* const centre = downTable255.data() + kDecimatorTaps / 2;
  for (int k = 0; k < n; ++k) {
    // Read before storing the pair: the oldest sample needed is 255 samples older than the newest
    // stored, which is as far back as the history reaches.
    const double* const u = downHistory.newest();
    double sum = 0.0;
    for (int j = 0; j < kDecimatorPairs; ++j)
      sum += centre[2 * j + 1] * (u[-(kDecimatorCentreAge - 1 - 2 * j)] + u[-(kDecimatorCentreAge + 1 + 2 * j)]);
    const double even = buffer[2 * k];
    const double odd = buffer[2 * k + 1];
    buffer[k] = sum + centre[0] * u[-kDecimatorCentreAge];
    downHistory.push(even);
    downHistory.push(odd);
  }
}

// While oversampling is off the filter histories are idle, so they serve as the delay lines.
void Oversampler::preDelay(double* buffer, int n) noexcept {
  for (int k = 0; k < n; ++k) {
    upHistory.push(buffer[k]);
    buffer[k] = upHistory.at(upAge);
  }
}

void Oversampler::postDelay(double* buffer, int n) noexcept {
  if (downKind == DownKind::kDecimateDelayed) {
    for (int k = 0; k < n; ++k) std::swap(buffer[k], heldSample);
    return;
  }
  for (int k = 0; k < n; ++k) {
    downHistory.push(buffer[k]);
    buffer[k] = downHistory.at(postDelayAge);
  }
}
