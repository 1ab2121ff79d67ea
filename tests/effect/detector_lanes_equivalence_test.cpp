// Detectors as the kernels run them (fast::detectorGains: a run at a time, two detectors to a pair of
// lanes, one detector's two smoothers sharing lanes) against steps::Detector::track with the curve or
// limiter gain, one sample at a time: the same gains and the same detector state afterwards.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "effect/kernels_fast.h"
#include "effect/kernels_steps.h"

namespace {

using effect::fast::DetectorLanes;
using effect::fast::GainShape;
using effect::fast::kRunLength;
using effect::fast::Pair;
using effect::fast::Vectorisation;
using effect::steps::Detector;
using effect::steps::FollowLaw;
using effect::steps::GainCurve;
using PairRun = std::array<Pair, kRunLength>;

struct Case {
  std::string name;
  int pairs;    // N
  bool shared;  // each pair holds one detector twice
  GainShape shape;
  bool autoOn;
  int kneeMode;
  int sectionType;      // of every smoother; a type that does not filter passes its input through
  Vectorisation width;  // the widest vector unit the detectors may share
};

std::uint64_t bits(double x) {
  return std::bit_cast<std::uint64_t>(x);
}

// One detector with smoothers at the engine's frequencies and a distinct law and curve.
struct Side {
  Side(int index, const Case& c)
      : fast(48000.0, c.sectionType, 200.0 + 150.0 * index, 0.5, 0.0),
        slow(48000.0, c.sectionType, 20.0 + 5.0 * index, 0.5, 0.0),
        law{0.3 + 0.05 * index, 0.002 * (index + 1), c.autoOn, 0.18, 3.0, 0.1, 1.4, 1.0 + 0.1 * index},
        curve{c.kneeMode, 0.3 + 0.1 * index, 1.4 + 0.3 * index, 1.2 + 0.2 * index, 0.9 + 0.05 * index} {}

  // The detectors never touch their peak rings here.
  Detector detector() { return {effect::steps::kWide, ring.data(), fast, slow, 0.0001}; }

  BiquadSection fast;
  BiquadSection slow;
  FollowLaw law;
  GainCurve curve;
  std::array<double, 256> ring{};
};

double plainGain(Detector& d, double p, const FollowLaw& law, const GainCurve& curve, GainShape shape) {
  d.track(p, law);
  if (shape == GainShape::Limiter) return d.env < 1.0 ? 1.0 : 1.0 / d.env;
  return effect::steps::curveGain(d.env, curve);
}

class DetectorLanesEquivalence : public ::testing::TestWithParam<Case> {
 protected:
  template <int N>
  void run() {
    const Case& c = GetParam();
    std::mt19937 random(static_cast<unsigned>(c.pairs * 13 + c.autoOn * 5 + c.kneeMode));
    std::uniform_real_distribution<double> level(0.0, 1.5);
    std::vector<Side> sides;
    sides.reserve(2 * N);
    for (int k = 0; k < 2 * N; ++k) sides.emplace_back(k, c);
    std::vector<Detector> plain;
    std::vector<Detector> fast;
    for (Side& s : sides) {
      plain.push_back(s.detector());
      fast.push_back(s.detector());
    }
    const auto laneOf = [&](int n, int lane) { return c.shared ? 2 * n : 2 * n + lane; };
    std::array<DetectorLanes, N> lanes;
    std::array<DetectorLanes*, N> lanePointers;
    for (int n = 0; n < N; ++n) {
      Side& a = sides[laneOf(n, 0)];
      Side& b = sides[laneOf(n, 1)];
      lanes[n] = effect::fast::lanesOf(fast[laneOf(n, 0)], fast[laneOf(n, 1)], a.law, b.law, a.curve, b.curve);
      lanePointers[n] = &lanes[n];
    }

    // Bursts that rise past the envelopes and fall away, in runs of every length.
    double t = 0.0;
    for (int run = 0; run < 40; ++run) {
      const int count = std::uniform_int_distribution<int>(1, kRunLength)(random);
      std::array<PairRun, N> p;
      for (int n = 0; n < N; ++n)
        for (int i = 0; i < count; ++i, t += 1.0) {
          const double burst = (static_cast<int>(t) / 97) % 3 == 0 ? level(random) : 0.05 * level(random);
          p[n][i] = Pair{burst + 0.001 * n, c.shared ? burst + 0.001 * n : 0.7 * burst};
        }
      std::array<PairRun, N> gains;
      if (c.shape == GainShape::Limiter)
        effect::fast::detectorGains<N, GainShape::Limiter>(lanePointers, p, gains, count, c.width);
      else
        effect::fast::detectorGains<N, GainShape::Curve>(lanePointers, p, gains, count, c.width);
      for (int n = 0; n < N; ++n)
        for (int lane = 0; lane < (c.shared ? 1 : 2); ++lane)
          for (int i = 0; i < count; ++i) {
            Side& s = sides[laneOf(n, lane)];
            const double expected = plainGain(plain[laneOf(n, lane)], p[n][i][lane], s.law, s.curve, c.shape);
            ASSERT_EQ(bits(gains[n][i][lane]), bits(expected))
                << "pair " << n << ", lane " << lane << ", run " << run << ", sample " << i;
          }
    }
    for (std::size_t k = 0; k < fast.size(); ++k) {
      EXPECT_EQ(bits(fast[k].env), bits(plain[k].env)) << "detector " << k;
      // The smoothers' states show in what they make of one more sample.
      EXPECT_EQ(bits(fast[k].fast.process(0.25)), bits(plain[k].fast.process(0.25))) << "detector " << k;
      EXPECT_EQ(bits(fast[k].slow.process(0.25)), bits(plain[k].slow.process(0.25))) << "detector " << k;
    }
  }
};

TEST_P(DetectorLanesEquivalence, GivesThePlainGainsAndState) {
  if (!Oversampler::supports(GetParam().width)) GTEST_SKIP() << "this CPU lacks the vector unit";
  switch (GetParam().pairs) {
    case 1: return run<1>();
    case 2: return run<2>();
    default: return run<3>();
  }
}

const char* const kWidthNames[] = {"", "_avx2", "_avx512"};

std::vector<Case> allCases() {
  std::vector<Case> cases;
  for (const int pairs : {1, 2, 3})
    for (const bool shared : {true, false})
      for (const GainShape shape : {GainShape::Curve, GainShape::Limiter})
        for (const bool autoOn : {false, true})
          for (const int kneeMode : {0, 1})
            for (const int type : {BiquadSection::kLowPass, BiquadSection::kNone})
              for (const Vectorisation width : {Vectorisation::kSse2, Vectorisation::kAvx2, Vectorisation::kAvx512}) {
                if (shape == GainShape::Limiter && kneeMode == 1) continue;
                // Every width reaches the gains taken after the envelopes, packed ones (shared) too;
                // pairs share wide vectors for the envelopes only when there are several and their
                // smoothers filter.
                const std::string name = "pairs" + std::to_string(pairs) + (shared ? "_shared" : "_two") +
                                         (shape == GainShape::Limiter ? "_limiter" : "_curve") +
                                         (autoOn ? "_auto" : "") + "_knee" + std::to_string(kneeMode) +
                                         (type == BiquadSection::kNone ? "_passThrough" : "") +
                                         kWidthNames[static_cast<int>(width)];
                cases.push_back({name, pairs, shared, shape, autoOn, kneeMode, type, width});
              }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Detectors, DetectorLanesEquivalence, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
