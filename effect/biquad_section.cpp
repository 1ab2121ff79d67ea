#include "effect/biquad_section.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Highest frequency a section may be designed at, as a fraction of its rate. It keeps the near-Nyquist
// correction below, which reaches zero at 0.5001 (0.50001) of the rate, strictly positive.
constexpr double kMaxFrequencyFraction = 0.499;

// Rates a host may plausibly run at; anything else clamps the frequency as 44,100 would.
constexpr double kMinPlausibleRate = 20000.0;
constexpr double kMaxPlausibleRate = 200000.0;
constexpr double kFallbackRate = 44100.0;

// The cookbook's bandwidth term, widened as f approaches k * rate so the response near Nyquist keeps
// its shape instead of collapsing onto the bilinear transform's warped edge.
double nearNyquistAlpha(double sinW, double q, double f, double rate, double k, double p) noexcept {
  return sinW / (2.0 * q * (1.0 - std::pow(f / (k * rate), p)));
}

}  // namespace

BiquadSection::BiquadSection(double sampleRate, int type, double frequencyHz, double q, double gainDb) noexcept
    : rateHz(sampleRate), filterType(type), frequencyHz(frequencyHz), quality(q), gainDecibels(gainDb) {
  design();
}

void BiquadSection::setSampleRate(double rate) noexcept {
  rateHz = rate;
  const double clampRate = rate < kMinPlausibleRate || rate > kMaxPlausibleRate ? kFallbackRate : rate;
  frequencyHz = std::min(frequencyHz, kMaxFrequencyFraction * clampRate);
  design();
}

void BiquadSection::setFrequency(double hz) noexcept {
  frequencyHz = hz;
  design();
}

void BiquadSection::reset() noexcept {
  x0 = x1 = x2 = 0.0;
  y0 = y1 = y2 = 0.0;
}

void BiquadSection::design() noexcept {
  a0Coef = a1Coef = a2Coef = b0Coef = b1Coef = b2Coef = 1.0;
  frequencyHz = std::min(frequencyHz, kMaxFrequencyFraction * rateHz);

  const double f = frequencyHz;
  const double w = 2.0 * std::numbers::pi * f / rateHz;
  const double sinW = std::sin(w);
  const double cosW = std::cos(w);
  const double gain = std::pow(10.0, gainDecibels / 40.0);
  const auto alpha = [&](double k, double p) { return nearNyquistAlpha(sinW, quality, f, rateHz, k, p); };
  // The shelves' 2 sqrt(A) alpha, with their own correction.
  const auto shelfTerm = [&] {
    return std::sqrt(gain) * sinW / ((1.0 - std::pow(f / (0.5001 * rateHz), 3.0)) * quality);
  };

  switch (filterType) {
    case kHighPass: {
      const double al = alpha(0.5001, 6.0);
      setNormalised((1.0 + cosW) / 2.0, -(1.0 + cosW), (1.0 + cosW) / 2.0, 1.0 + al, -2.0 * cosW, 1.0 - al);
      break;
    }
    case kOnePole:
      a0Coef = std::pow(0.005, f / rateHz);
      break;
    case kLowShelf: {
      const double s = shelfTerm();
      const double a = gain;
      setNormalised(a * ((a + 1.0) - (a - 1.0) * cosW + s), 2.0 * a * ((a - 1.0) - (a + 1.0) * cosW),
                    a * ((a + 1.0) - (a - 1.0) * cosW - s), (a + 1.0) + (a - 1.0) * cosW + s,
                    -2.0 * ((a - 1.0) + (a + 1.0) * cosW), (a + 1.0) + (a - 1.0) * cosW - s);
      break;
    }
    case kPeaking: {
      const double al = alpha(0.5001, 2.8);
      setNormalised(1.0 + al * gain, -2.0 * cosW, 1.0 - al * gain, 1.0 + al / gain, -2.0 * cosW, 1.0 - al / gain);
      break;
    }
    case kBandPass: {
      const double al = alpha(0.5001, 2.8);
      setNormalised(al, 0.0, -al, 1.0 + al, -2.0 * cosW, 1.0 - al);
      break;
    }
    case kNotch: {
      const double al = alpha(0.5001, 2.8);
      setNormalised(1.0, -2.0 * cosW, 1.0, 1.0 + al, -2.0 * cosW, 1.0 - al);
      break;
    }
    case kHighShelf: {
      const double s = shelfTerm();
      const double a = gain;
      setNormalised(a * ((a + 1.0) + (a - 1.0) * cosW + s), -2.0 * a * ((a - 1.0) + (a + 1.0) * cosW),
                    a * ((a + 1.0) + (a - 1.0) * cosW - s), (a + 1.0) - (a - 1.0) * cosW + s,
                    2.0 * ((a - 1.0) - (a + 1.0) * cosW), (a + 1.0) - (a - 1.0) * cosW - s);
      break;
    }
    case kLowPass: {
      // A redesigned smoother restarts the offset's phase, so it behaves like a newly built one.
      offset = kDenormalOffset;
      const double al = alpha(0.50001, 8.0);
      setNormalised((1.0 - cosW) / 2.0, 1.0 - cosW, (1.0 - cosW) / 2.0, 1.0 + al, -2.0 * cosW, 1.0 - al);
      break;
    }
    case kOnePolePair:
      a0Coef = std::pow(0.005, f / rateHz);
      a1Coef = (a0Coef + 1.0) / 2.0;
      break;
    case kAllPass: {
      const double al = sinW / (2.0 * quality);
      setNormalised(1.0 - al, -2.0 * cosW, 1.0 + al, 1.0 + al, -2.0 * cosW, 1.0 - al);
      break;
    }
    default:
      break;
  }
}

void BiquadSection::setNormalised(double b0, double b1, double b2, double a0, double a1, double a2) noexcept {
  a0Coef = a0;
  b0Coef = b0 / a0;
  b1Coef = b1 / a0;
  b2Coef = b2 / a0;
  a1Coef = a1 / a0;
  a2Coef = a2 / a0;
}
