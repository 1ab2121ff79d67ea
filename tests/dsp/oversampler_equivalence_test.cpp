// The oversampler's vectorised filters and block delays against their plain forms: the same bits for
// every mode, vector width and split of the signal, and the same state afterwards.
#include <emmintrin.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "effect/oversampler.h"

namespace {

// Full-scale noise with stretches of silence, signed zeros, tiny and huge values.
std::vector<double> awkwardSignal(int length, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> level(-1.0, 1.0);
  std::uniform_int_distribution<int> kind(0, 99);
  std::vector<double> v(length);
  for (int i = 0; i < length; ++i) {
    const int k = kind(random);
    const bool silent = (i / 300) % 5 == 3;
    v[i] = silent  ? (k < 50 ? 0.0 : -0.0)
           : k < 2 ? level(random) * 1e300
           : k < 4 ? level(random) * 1e-310
                   : level(random);
  }
  return v;
}

// Index of the first sample whose bits differ, or -1.
int firstDifference(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::bit_cast<std::uint64_t>(a[i]) != std::bit_cast<std::uint64_t>(b[i])) return static_cast<int>(i);
  return -1;
}

struct Mode {
  int flags;
  Oversampler::Vectorisation width;
};

std::string describe(const ::testing::TestParamInfo<Mode>& info) {
  const auto width = info.param.width;
  return "flags" + std::to_string(info.param.flags) +
         (width == Oversampler::Vectorisation::kAvx512 ? "_avx512"
          : width == Oversampler::Vectorisation::kAvx2 ? "_avx2"
                                                       : "_sse2");
}

class OversamplerEquivalence : public ::testing::TestWithParam<Mode> {
 protected:
  void SetUp() override {
    if (!Oversampler::supports(GetParam().width)) GTEST_SKIP() << "this processor lacks the vector width";
    fast.setVectorisation(GetParam().width);
    ASSERT_EQ(fast.vectorisation(), GetParam().width);
    fastRight.setVectorisation(GetParam().width);
  }

  // Random piece lengths from 0 to longest, as many as the signal holds.
  std::vector<int> pieces(int total, int longest, unsigned seed) const {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> length(0, longest);
    std::vector<int> out;
    for (int left = total; left > 0;) {
      out.push_back(std::min(left, length(random)));
      left -= out.back();
    }
    return out;
  }

  // The delays in turn on a and b, each to its form; the first sample that differs after either, or -1.
  int delayBoth(std::vector<double>& a, std::vector<double>& b, int n) {
    fast.preDelay(a.data(), n);
    plain.preDelayReference(b.data(), n);
    if (const int at = firstDifference(a, b); at >= 0) return at;
    fast.postDelay(a.data(), n);
    plain.postDelayReference(b.data(), n);
    return firstDifference(a, b);
  }

  Oversampler fast{GetParam().flags};
  Oversampler plain{GetParam().flags};
  // A second channel, for the line that runs both channels' one-sample delays.
  Oversampler fastRight{GetParam().flags};
  Oversampler plainRight{GetParam().flags};
};

TEST_P(OversamplerEquivalence, UpAndDownSamplingGiveThePlainFormsBits) {
  const std::vector<double> in = awkwardSignal(40000, 3);
  int at = 0;
  for (const int n : pieces(static_cast<int>(in.size()), Oversampler::kMaxUpsampleInput, 5)) {
    std::vector<double> a(in.begin() + at, in.begin() + at + n);
    a.resize(2 * n);
    std::vector<double> b = a;
    fast.upsample(a.data(), n);
    plain.upsampleReference(b.data(), n);
    ASSERT_EQ(firstDifference(a, b), -1) << "upsampling the piece at " << at << " of " << n;
    // The decimator sees what the kernels made of the doubled signal; here a distorted copy.
    for (double& x : a) x = x * 0.75 - 0.125 * x * x;
    b = a;
    fast.downsample(a.data(), 2 * n);
    plain.downsampleReference(b.data(), 2 * n);
    ASSERT_EQ(firstDifference(a, b), -1) << "decimating the piece at " << at << " of " << n;
    at += n;
  }
}

TEST_P(OversamplerEquivalence, DecimatingOddAndLongRunsMatches) {
  const std::vector<double> in = awkwardSignal(20000, 7);
  int at = 0;
  // Longer than the up-sampler's limit, and odd: the last sample of an odd run is never used.
  for (const int twoN : pieces(static_cast<int>(in.size()), 3 * Oversampler::kMaxUpsampleInput, 9)) {
    std::vector<double> a(in.begin() + at, in.begin() + at + twoN);
    std::vector<double> b = a;
    fast.downsample(a.data(), twoN);
    plain.downsampleReference(b.data(), twoN);
    ASSERT_EQ(firstDifference(a, b), -1) << "decimating " << twoN << " at " << at;
    at += twoN;
  }
}

TEST_P(OversamplerEquivalence, DelaysMatchAndLeaveTheSameHistories) {
  const std::vector<double> in = awkwardSignal(30000, 11);
  int at = 0;
  // Runs longer than the history itself take the wrap-around and the skipped-sample paths.
  for (const int n : pieces(static_cast<int>(in.size()), 700, 13)) {
    std::vector<double> a(in.begin() + at, in.begin() + at + n);
    std::vector<double> b = a;
    ASSERT_EQ(delayBoth(a, b, n), -1) << "delaying the piece at " << at << " of " << n;
    at += n;
  }
  // Oversampling switched on after the delays ran reads the histories they left.
  std::vector<double> a(2 * 64, 0.5);
  std::vector<double> b = a;
  fast.upsample(a.data(), 64);
  plain.upsampleReference(b.data(), 64);
  fast.downsample(a.data(), 128);
  plain.downsampleReference(b.data(), 128);
  EXPECT_EQ(firstDifference(a, b), -1);
}

// Every short run length, and lengths just around the vector loops' chunks and blocks of 64: each length over and over,
// so that runs start at every place in the histories, with the filters and the delays taking turns
// on the same histories as WEQ switched on and off would.
constexpr int kRunLengths[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,  13,  14,  15,
                               16, 17, 23, 24, 31, 32, 33, 40, 63, 64, 65, 127, 128, 129, 200};

TEST_P(OversamplerEquivalence, RunsOfEveryShortLengthMatch) {
  const std::vector<double> in = awkwardSignal(1200, 17);
  for (const int n : kRunLengths) {
    for (int at = 0, run = 0; at + n <= static_cast<int>(in.size()); at += n, ++run) {
      std::vector<double> a(in.begin() + at, in.begin() + at + n);
      a.resize(2 * n);
      std::vector<double> b = a;
      if ((run / 7) % 2 == 0) {
        fast.upsample(a.data(), n);
        plain.upsampleReference(b.data(), n);
        ASSERT_EQ(firstDifference(a, b), -1) << "upsampling run " << run << " of " << n;
        fast.downsample(a.data(), 2 * n);
        plain.downsampleReference(b.data(), 2 * n);
        ASSERT_EQ(firstDifference(a, b), -1) << "decimating run " << run << " of " << n;
      } else {
        a.resize(n);
        b.resize(n);
        ASSERT_EQ(delayBoth(a, b, n), -1) << "delaying run " << run << " of " << n;
      }
    }
  }
}

// The fast forms keep their own copies of the histories; every change between them, the plain forms and
// the delays on one oversampler hands the newest samples over, and a reset drops them. Odd delay runs
// leave the decimator's next pair starting at the other phase of what it held; runs past the lines' room
// move them back.
// kLine: both channels' one-sample delays in the stereo line, for a pair of oversamplers.
enum class Form { kFast, kPlain, kDelays, kDelaysOneByOne, kReset, kLine };
struct Turn {
  Form form;
  int length;
};
constexpr Turn kTurns[] = {
    {Form::kFast, 64},  {Form::kPlain, 1},          {Form::kFast, 1},    {Form::kDelays, 3},
    {Form::kFast, 17},  {Form::kDelays, 1},         {Form::kFast, 9},    {Form::kPlain, 64},
    {Form::kFast, 512}, {Form::kFast, 511},         {Form::kDelays, 70}, {Form::kFast, 2},
    {Form::kPlain, 7},  {Form::kDelays, 5},         {Form::kPlain, 3},   {Form::kFast, 130},
    {Form::kFast, 300}, {Form::kDelays, 1},         {Form::kFast, 64},   {Form::kFast, 33},
    {Form::kReset, 0},  {Form::kFast, 20},          {Form::kReset, 0},   {Form::kDelays, 9},
    {Form::kFast, 40},  {Form::kDelaysOneByOne, 5}, {Form::kFast, 7},    {Form::kDelaysOneByOne, 1},
    {Form::kDelays, 2}, {Form::kDelaysOneByOne, 3}, {Form::kPlain, 5},   {Form::kDelaysOneByOne, 2},
    {Form::kReset, 0},  {Form::kDelaysOneByOne, 4},
};

TEST_P(OversamplerEquivalence, FastPlainAndDelayFormsTakingTurnsOnOneOversamplerMatch) {
  const std::vector<double> in = awkwardSignal(12000, 19);
  int at = 0;
  for (int round = 0; round < 3; ++round) {
    for (const Turn& turn : kTurns) {
      if (turn.form == Form::kReset) {
        fast.reset();
        plain.reset();
        continue;
      }
      const int n = turn.length;
      std::vector<double> a(in.begin() + at, in.begin() + at + n);
      at += n;
      if (turn.form == Form::kDelaysOneByOne) {
        // Runs of one through the delays, after whatever ran before.
        std::vector<double> b = a;
        for (int i = 0; i < n; ++i) {
          fast.preDelay(&a[i], 1);
          fast.postDelay(&a[i], 1);
          plain.preDelayReference(&b[i], 1);
          plain.postDelayReference(&b[i], 1);
        }
        ASSERT_EQ(firstDifference(a, b), -1) << "delaying " << n << " one by one in round " << round;
        continue;
      }
      if (turn.form == Form::kDelays) {
        std::vector<double> b = a;
        ASSERT_EQ(delayBoth(a, b, n), -1) << "delaying " << n << " in round " << round;
        continue;
      }
      a.resize(2 * n);
      std::vector<double> b = a;
      const bool fastForm = turn.form == Form::kFast;
      fastForm ? fast.upsample(a.data(), n) : fast.upsampleReference(a.data(), n);
      plain.upsampleReference(b.data(), n);
      ASSERT_EQ(firstDifference(a, b), -1) << "upsampling " << n << " in round " << round;
      fastForm ? fast.downsample(a.data(), 2 * n) : fast.downsampleReference(a.data(), 2 * n);
      plain.downsampleReference(b.data(), 2 * n);
      ASSERT_EQ(firstDifference(a, b), -1) << "decimating " << n << " in round " << round;
    }
  }
}

// Both channels' one-sample delays in one line, taking turns with every other form on the same pair of
// oversamplers as the engine runs them: the line takes the histories over at its first sample (after the
// fast filters too, whose lines hold the newest samples then) and hands them back before any other form
// runs, with fewer pushes than its delays' age, more than a history holds, and just around both; a reset
// drops what it held. Whatever runs after it reads the histories it gave back.
constexpr Turn kStereoTurns[] = {
    {Form::kLine, 1},   {Form::kFast, 17},   {Form::kLine, 5},  {Form::kLine, 300},         {Form::kFast, 3},
    {Form::kDelays, 3}, {Form::kLine, 64},   {Form::kPlain, 2}, {Form::kLine, 65},          {Form::kFast, 64},
    {Form::kLine, 256}, {Form::kPlain, 3},   {Form::kLine, 3},  {Form::kDelaysOneByOne, 3}, {Form::kLine, 255},
    {Form::kFast, 5},   {Form::kReset, 0},   {Form::kLine, 2},  {Form::kReset, 0},          {Form::kFast, 9},
    {Form::kLine, 257}, {Form::kPlain, 7},   {Form::kLine, 63}, {Form::kDelays, 70},        {Form::kLine, 1},
    {Form::kFast, 130}, {Form::kDelays, 20}, {Form::kPlain, 9},
};

TEST_P(OversamplerEquivalence, StereoDelayLineTakingTurnsWithTheOtherFormsMatches) {
  const std::vector<double> inLeft = awkwardSignal(4000, 23);
  const std::vector<double> inRight = awkwardSignal(4000, 29);
  StereoDelayLine line;
  // What the kernels would make of the pre-delayed sample: something else for the post-delay to take.
  const auto kernel = [](double x, double y) { return 0.5 * x - 0.25 * y; };
  int at = 0;
  for (int round = 0; round < 2; ++round) {
    for (const Turn& turn : kStereoTurns) {
      const int n = turn.length;
      std::vector<double> a(inLeft.begin() + at, inLeft.begin() + at + n);
      std::vector<double> c(inRight.begin() + at, inRight.begin() + at + n);
      at += n;
      if (turn.form == Form::kLine) {
        std::vector<double> b = a;
        std::vector<double> d = c;
        for (int i = 0; i < n; ++i) {
          if (!line.current()) line.takeOver(fast, fastRight);
          const __m128d pre = line.preDelay(_mm_set_pd(c[i], a[i]));
          const double x = _mm_cvtsd_f64(pre);
          const double y = _mm_cvtsd_f64(_mm_unpackhi_pd(pre, pre));
          const __m128d post = line.postDelay(_mm_set_pd(kernel(y, x), kernel(x, y)));
          a[i] = _mm_cvtsd_f64(post);
          c[i] = _mm_cvtsd_f64(_mm_unpackhi_pd(post, post));
          plain.preDelayReference(&b[i], 1);
          plainRight.preDelayReference(&d[i], 1);
          const double plainX = b[i];
          b[i] = kernel(plainX, d[i]);
          d[i] = kernel(d[i], plainX);
          plain.postDelayReference(&b[i], 1);
          plainRight.postDelayReference(&d[i], 1);
        }
        ASSERT_EQ(firstDifference(a, b), -1) << "left of " << n << " through the line in round " << round;
        ASSERT_EQ(firstDifference(c, d), -1) << "right of " << n << " through the line in round " << round;
        continue;
      }
      if (line.current()) line.handBack(fast, fastRight);
      if (turn.form == Form::kReset) {
        line.forget();
        for (Oversampler* o : {&fast, &plain, &fastRight, &plainRight}) o->reset();
        continue;
      }
      for (int channel = 0; channel < 2; ++channel) {
        Oversampler& f = channel == 0 ? fast : fastRight;
        Oversampler& p = channel == 0 ? plain : plainRight;
        std::vector<double>& x = channel == 0 ? a : c;
        std::vector<double> y = x;
        if (turn.form == Form::kDelaysOneByOne) {
          for (int i = 0; i < n; ++i) {
            f.preDelay(&x[i], 1);
            f.postDelay(&x[i], 1);
            p.preDelayReference(&y[i], 1);
            p.postDelayReference(&y[i], 1);
          }
        } else if (turn.form == Form::kDelays) {
          f.preDelay(x.data(), n);
          f.postDelay(x.data(), n);
          p.preDelayReference(y.data(), n);
          p.postDelayReference(y.data(), n);
        } else {
          x.resize(2 * n);
          y.resize(2 * n);
          const bool fastForm = turn.form == Form::kFast;
          fastForm ? f.upsample(x.data(), n) : f.upsampleReference(x.data(), n);
          p.upsampleReference(y.data(), n);
          fastForm ? f.downsample(x.data(), 2 * n) : f.downsampleReference(x.data(), 2 * n);
          p.downsampleReference(y.data(), 2 * n);
        }
        ASSERT_EQ(firstDifference(x, y), -1) << "channel " << channel << " of " << n << " after the line, form "
                                             << static_cast<int>(turn.form) << " in round " << round;
      }
    }
  }
}

std::vector<Mode> allModes() {
  std::vector<Mode> modes;
  for (const int flags : {0x808, 0x804, 0x802, 0x1010, 0x101, 0x100, 0x0, 0x1})
    for (const auto width :
         {Oversampler::Vectorisation::kSse2, Oversampler::Vectorisation::kAvx2, Oversampler::Vectorisation::kAvx512})
      modes.push_back({flags, width});
  return modes;
}

INSTANTIATE_TEST_SUITE_P(Modes, OversamplerEquivalence, ::testing::ValuesIn(allModes()), describe);

}  // namespace
