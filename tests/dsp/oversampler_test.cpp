/*
 * Checks the oversampler's outward behaviour: the latency each flag word reports, the half-band
 * tables it designs, the impulse, DC and sine responses of its up-sampler and decimator, the round
 * trip through both, the delays that stand in for them, and that its output depends only on the
 * samples fed, not on resets or on how calls are split. The helpers at the top build test signals
 * and feed an oversampler in pieces, cycling through a list of piece lengths. Most tests build
 * their own Oversampler from a flag word and compare its output bit for bit, or within a bound
 * scaled by the tap count.
 */
#include "effect/oversampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr int kPiece = 64;  // the effect's piece length at the host rate

// The position `at` must lie inside the vector; every other sample is zero.
std::vector<double> impulse(int length, int at = 0) {
  std::vector<double> v(length, 0.0);
  v[at] = 1.0;
  return v;
}

// A fixed seed gives the same sequence on every call, so the fresh and used oversamplers in the
// state tests see identical input.
std::vector<double> noise(int length, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> v(length);
  for (double& x : v) x = dist(random);
  return v;
}

// Starts at phase zero, so sample i is sin(2π·hz·i/rate) with no offset.
std::vector<double> sine(int length, double hz, double rate) {
  std::vector<double> v(length);
  for (int i = 0; i < length; ++i) v[i] = std::sin(2 * std::numbers::pi * hz * i / rate);
  return v;
}

// Cycles through the piece lengths until the input is used up.
std::vector<int> split(int length, const std::vector<int>& pieces) {
  std::vector<int> out;
  // A zero in the list is kept as an empty call and uses up nothing; for example, 100 samples with
  // {17, 31} split as 17, 31, 17, 31, 4.
  for (std::size_t i = 0; length > 0; ++i) {
    out.push_back(std::min(length, pieces[i % pieces.size()]));
    length -= out.back();
  }
  return out;
}

// upsample turns n inputs into 2n outputs in place, so each piece gets a buffer twice its length;
// the result holds twice as many samples as the input.
std::vector<double> upsampled(Oversampler& o, const std::vector<double>& in, const std::vector<int>& pieces = {kPiece}) {
  std::vector<double> out;
  std::size_t at = 0;
  for (const int n : split(static_cast<int>(in.size()), pieces)) {
    std::vector<double> buffer(2 * n);
    std::copy_n(in.begin() + at, n, buffer.begin());
    o.upsample(buffer.data(), n);
    out.insert(out.end(), buffer.begin(), buffer.end());
    at += n;
  }
  return out;
}

// pieces count host-rate samples; each piece hands the decimator twice as many.
std::vector<double> downsampled(Oversampler& o, const std::vector<double>& in,
                                const std::vector<int>& pieces = {kPiece}) {
  std::vector<double> out;
  std::size_t at = 0;
  // Halving the size drops any odd trailing sample; downsample leaves its n results at the front
  // of the 2n-sample buffer, and only those are kept.
  for (const int n : split(static_cast<int>(in.size()) / 2, pieces)) {
    std::vector<double> buffer(in.begin() + at, in.begin() + at + 2 * n);
    o.downsample(buffer.data(), 2 * n);
    out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    at += 2 * n;
  }
  return out;
}

enum class Delay { kPre, kPost };

// Runs one of the two delays in place, piece by piece, so the output is as long as the input.
std::vector<double> delayed(Oversampler& o, Delay which, const std::vector<double>& in,
                            const std::vector<int>& pieces = {kPiece}) {
  std::vector<double> out = in;
  int at = 0;
  for (const int n : split(static_cast<int>(in.size()), pieces)) {
    if (which == Delay::kPre) o.preDelay(out.data() + at, n);
    else o.postDelay(out.data() + at, n);
    at += n;
  }
  return out;
}

// Only the overlap of the two vectors is compared, and `from` skips the warm-up before the filters
// fill.
double maxAbsDifference(const std::vector<double>& a, const std::vector<double>& b, std::size_t from = 0) {
  double worst = 0;
  for (std::size_t i = from; i < std::min(a.size(), b.size()); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
  return worst;
}

struct LatencyCase {
  int flags;
  int latency;
};

class OversamplerLatency : public ::testing::TestWithParam<LatencyCase> {};

TEST_P(OversamplerLatency, AddsTheSharesOfTheChosenUpAndDownSamplers) {
  // The totals add the parts from the table: 0x808 gives 126, the 63 of 0x8 plus the 63 of 0x800.
  EXPECT_EQ(Oversampler(GetParam().flags).getLatency(), GetParam().latency);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, OversamplerLatency,
    ::testing::Values(LatencyCase{0x808, 126}, LatencyCase{0x10, 2}, LatencyCase{0x2, 15}, LatencyCase{0x4, 31},
                      LatencyCase{0x8, 63}, LatencyCase{0x1, 0}, LatencyCase{0x1000, 2}, LatencyCase{0x800, 63},
                      LatencyCase{0x100, 1}, LatencyCase{0x0, 0}, LatencyCase{0x1010, 4}, LatencyCase{0x102, 16},
                      LatencyCase{0x804, 94},
                      // the first flag in priority order wins
                      LatencyCase{0x1e, 2}, LatencyCase{0xc, 31}, LatencyCase{0x1900, 2}, LatencyCase{0x900, 63}));

struct TableCase {
  int taps;
  HalfBandWindow window;
};

class HalfBandTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(HalfBandTable, IsTheWindowedHalfBandAroundItsCentre) {
  const auto [taps, window] = GetParam();
  std::vector<double> table(taps);
  designHalfBand(table, window, 2.0);
  // For 63 taps the centre is index 31, with 31 taps on either side.
  const int centre = (taps - 1) / 2;
  // Exactly 1: the samples the up-sampler passes through unfiltered keep every bit.
  EXPECT_EQ(table[centre], 1.0);
  for (int i = 1; i <= centre; ++i) {
    EXPECT_EQ(table[centre + i], table[centre - i]) << "offset " << i;
    // Even offsets must be exactly zero, which makes the table a half-band; odd offsets follow the
    // windowed formula below.
    if (i % 2 == 0) {
      EXPECT_EQ(table[centre + i], 0.0) << "offset " << i;
      continue;
    }
    const double phase = 2 * std::numbers::pi * i / taps;
    const double w = window == HalfBandWindow::kHann ? 0.5 + 0.5 * std::cos(phase)
                                                     : 0.42 + 0.5 * std::cos(phase) + 0.08 * std::cos(2 * phase);
    // At odd i, sin(πi/2) is ±1, so only the denominator varies with i; the factor 2 in the
    // expectation matches the 2.0 passed to designHalfBand.
    const double h = std::sin(std::numbers::pi * i / 2) / ((taps + 1) * std::sin(std::numbers::pi * i / taps));
    EXPECT_NEAR(table[centre + i], 2 * h * w, 1e-15) << "offset " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, HalfBandTable,
                         ::testing::Values(TableCase{63, HalfBandWindow::kBlackman}, TableCase{127, HalfBandWindow::kHann},
                                           TableCase{255, HalfBandWindow::kBlackman},
                                           TableCase{255, HalfBandWindow::kHann}));

struct UpCase {
  int flags;
  int taps;
  HalfBandWindow window;
  int delay;  // at the doubled rate
};

// Each delay is half the table plus two (33−31, 65−63, 129−127), so the table's first tap lands on
// doubled-rate output 2.
const std::vector<UpCase> kFirUpsamplers = {
    {0x2, 63, HalfBandWindow::kBlackman, 33},
    {0x4, 127, HalfBandWindow::kHann, 65},
    {0x808, 255, HalfBandWindow::kBlackman, 129},
};

// Both comparisons are exact; the decimator's table for 0x808 is the 255-tap Hann design at 1.0,
// while 0x1010 has no table for either stage.
TEST(OversamplerUp, FirModesUseTheirTables) {
  for (const UpCase& c : kFirUpsamplers) {
    const Oversampler o(c.flags);
    std::vector<double> expected(c.taps);
    designHalfBand(expected, c.window, 2.0);
    const auto taps = o.upsamplerTaps();
    ASSERT_EQ(taps.size(), expected.size()) << c.flags;
    EXPECT_TRUE(std::equal(taps.begin(), taps.end(), expected.begin())) << c.flags;
  }
  std::vector<double> decimator(255);
  designHalfBand(decimator, HalfBandWindow::kHann, 1.0);
  const Oversampler weq(0x808);
  const auto taps = weq.decimatorTaps();
  EXPECT_TRUE(std::equal(taps.begin(), taps.end(), decimator.begin(), decimator.end()));
  const Oversampler unfiltered(0x1010);
  EXPECT_TRUE(unfiltered.upsamplerTaps().empty());
  EXPECT_TRUE(unfiltered.decimatorTaps().empty());
}

// The impulse response is the table itself, centred on the delay: inputs are read at exactly the
// ages that make the filter linear-phase.
TEST(OversamplerUp, FirImpulseResponseIsTheTableCentredOnTheDelay) {
  for (const UpCase& c : kFirUpsamplers) {
    Oversampler o(c.flags);
    const std::vector<double> out = upsampled(o, impulse(4 * kPiece));
    const auto taps = o.upsamplerTaps();
    for (int i = 0; i < static_cast<int>(out.size()); ++i) {
      // For 0x2, output 2 carries taps[0] and output 33 carries the centre tap taps[31]; every
      // output outside that span must be exactly zero.
      const int offset = i - (c.delay - c.taps / 2);
      const double expected = offset >= 0 && offset < c.taps ? taps[offset] : 0.0;
      ASSERT_EQ(out[i], expected) << "flags " << c.flags << " output " << i;
    }
  }
}

TEST(OversamplerUp, DcComesOutAtUnityWithinThePassbandAccuracy) {
  for (const UpCase& c : kFirUpsamplers) {
    Oversampler o(c.flags);
    const std::vector<double> out = upsampled(o, std::vector<double>(8 * kPiece, 1.0));
    // Starting at twice the delay lets the whole table fill with ones before any output is
    // checked.
    for (std::size_t i = 2 * c.delay; i < out.size(); ++i) {
      // Odd outputs are the centre tap alone; even ones carry the half-band's small DC shortfall.
      if (i % 2 == 1) ASSERT_EQ(out[i], 1.0) << "flags " << c.flags;
      else ASSERT_NEAR(out[i], 1.0, 1.01 / (c.taps + 1)) << "flags " << c.flags;
    }
  }
  Oversampler polynomial(0x10);
  const std::vector<double> out = upsampled(polynomial, std::vector<double>(kPiece, 1.0));
  // The polynomial mode is exact on a constant from output 6 onwards, which is three host samples
  // in.
  for (std::size_t i = 6; i < out.size(); ++i) ASSERT_EQ(out[i], 1.0) << "polynomial";
}

// Comparing with the same sine sampled at the doubled rate catches both a level error and any image
// left above the host's Nyquist.
TEST(OversamplerUp, PassesLowAndMidBandSinesAsTheSameSineAtTheDoubledRate) {
  for (const UpCase& c : kFirUpsamplers) {
    for (const double hz : {1000.0, 15000.0}) {
      Oversampler o(c.flags);
      const std::vector<double> out = upsampled(o, sine(40 * kPiece, hz, 44100));
      std::vector<double> expected(out.size());
      for (std::size_t m = 0; m < out.size(); ++m)
        expected[m] = std::sin(2 * std::numbers::pi * hz * (static_cast<double>(m) - c.delay) / 88200);
      // The first four delays' worth of outputs are skipped, and the bound shrinks as the table
      // grows, like the DC bound above.
      EXPECT_LT(maxAbsDifference(out, expected, 4 * c.delay), 1.05 / (c.taps + 1)) << c.flags << " " << hz;
    }
  }
}

// The polynomial mode used to emit each pair with the interpolated (earlier) value second, which turns
// a ramp into a zigzag and makes the impulse response lopsided.
TEST(OversamplerUp, PolynomialModeEmitsItsPairInTimeOrder) {
  std::vector<double> ramp(kPiece);
  for (int i = 0; i < kPiece; ++i) ramp[i] = i;
  Oversampler o(0x10);
  const std::vector<double> out = upsampled(o, ramp);
  // Output m equals input (m−3)/2: output 6 is sample 1.5, halfway between 1 and 2, and output 7
  // is sample 2 itself, so each pair comes out in time order.
  for (std::size_t m = 6; m < out.size(); ++m) ASSERT_EQ(out[m], (static_cast<double>(m) - 3) / 2) << m;

  o.reset();
  const std::vector<double> response = upsampled(o, impulse(8));
  // The centre 1 sits at output 3, with the four-point weights −1/16 and 9/16 spread symmetrically
  // around it.
  const std::vector<double> expected = {-1.0 / 16, 0, 9.0 / 16, 1, 9.0 / 16, 0, -1.0 / 16, 0};
  EXPECT_EQ(std::vector<double>(response.begin(), response.begin() + 8), expected);
  EXPECT_TRUE(std::all_of(response.begin() + 8, response.end(), [](double y) { return y == 0.0; }));
}

TEST(OversamplerUp, PolynomialModeFollowsAGentleSineClosely) {
  Oversampler o(0x10);
  const std::vector<double> out = upsampled(o, sine(8 * kPiece, 441, 44100));
  std::vector<double> expected(out.size());
  for (std::size_t m = 0; m < out.size(); ++m)
    expected[m] = std::sin(2 * std::numbers::pi * 441 * (static_cast<double>(m) - 3) / 88200);
  EXPECT_LT(maxAbsDifference(out, expected, 8), 1e-6);
}

TEST(OversamplerUp, RepetitionWritesEachSampleTwiceAndOverridesTheFilters) {
  // 0x9 adds the 0x8 bit to 0x1, yet the output is still pure repetition, so the 0x1 bit takes
  // precedence.
  for (const int flags : {0x1, 0x9, 0x0}) {
    Oversampler o(flags);
    const std::vector<double> in = noise(kPiece, 3);
    const std::vector<double> out = upsampled(o, in);
    for (int i = 0; i < kPiece; ++i) {
      ASSERT_EQ(out[2 * i], in[i]) << flags;
      ASSERT_EQ(out[2 * i + 1], in[i]) << flags;
    }
  }
}

TEST(OversamplerDown, FirDecimatorKeepsThePassbandAndRejectsAboveTheHostNyquist) {
  struct Case {
    double hz;
    bool passes;
  };
  // 1000 and 15000 Hz lie below the 22050 Hz host Nyquist and must pass; the rest lie above it and
  // must come out near zero.
  for (const Case c : {Case{1000, true}, Case{15000, true}, Case{30000, false}, Case{40000, false}, Case{43000, false}}) {
    Oversampler o(0x800);
    const std::vector<double> out = downsampled(o, sine(80 * kPiece, c.hz, 88200));
    std::vector<double> expected(out.size(), 0.0);
    if (c.passes)
      for (std::size_t n = 0; n < out.size(); ++n)
        expected[n] = std::sin(2 * std::numbers::pi * c.hz * (2.0 * static_cast<double>(n) - 129) / 88200);
    EXPECT_LT(maxAbsDifference(out, expected, 200), 2.5e-3) << c.hz;
  }
}

TEST(OversamplerDown, DecimatorImpulseResponseIsItsTableAtTheHostRate) {
  Oversampler o(0x800);
  const auto taps = o.decimatorTaps();
  // An impulse on an even doubled-rate sample meets only the odd taps; on an odd one, only the centre.
  const std::vector<double> even = downsampled(o, impulse(4 * kPiece, 2));
  for (int n = 0; n < 2 * kPiece; ++n) {
    // The impulse is at doubled-rate sample 2, the delay is 129 and the table's centre is index
    // 127; output n meets the tap at 2n − 129 − 2 + 127.
    const int offset = 2 * n - 129 - 2 + 127;
    ASSERT_EQ(even[n], offset >= 0 && offset < 255 ? taps[offset] : 0.0) << n;
  }
  o.reset();
  const std::vector<double> odd = downsampled(o, impulse(4 * kPiece, 3));
  // 2·66 = 132 = 3 + 129, so output 66 alone carries the centre tap, whose value in this gain-1.0
  // table is 0.5.
  for (int n = 0; n < 2 * kPiece; ++n) ASSERT_EQ(odd[n], n == 66 ? 0.5 : 0.0) << n;
}

TEST(OversamplerDown, DecimatingModesKeepTheEvenSamples) {
  // None of these flag words runs the FIR decimator, so each one just keeps every even
  // doubled-rate sample.
  for (const int flags : {0x1000, 0x100, 0x0, 0x1800}) {
    Oversampler o(flags);
    const std::vector<double> in = noise(2 * kPiece, 5);
    const std::vector<double> out = downsampled(o, in);
    for (int n = 0; n < kPiece; ++n) ASSERT_EQ(out[n], in[2 * n]) << flags;
  }
}

TEST(OversamplerRoundTrip, ImpulseComesOut129HostSamplesLater) {
  Oversampler o(0x808);
  // The up-sampler's 129 doubled-rate samples and the decimator's 129 add to 258, which is 129
  // host samples.
  const std::vector<double> out = downsampled(o, upsampled(o, impulse(6 * kPiece)));
  const auto peak = std::max_element(out.begin(), out.end(), [](double a, double b) { return std::fabs(a) < std::fabs(b); });
  EXPECT_EQ(peak - out.begin(), 129);
  EXPECT_GT(*peak, 0.98);
  // Both filters are linear-phase, so the whole response is symmetric about its peak.
  for (int k = 1; k <= 129; ++k) EXPECT_NEAR(out[129 + k], out[129 - k], 1e-15) << k;
  for (int n = 0; n < static_cast<int>(out.size()); ++n) {
    if (n == 129) continue;
    EXPECT_LT(std::fabs(out[n]), 0.01) << n;
  }
}

TEST(OversamplerRoundTrip, SinesBelowTheHostNyquistSurviveAtUnityGain) {
  for (const double hz : {441.0, 5000.0, 18000.0}) {
    Oversampler o(0x808);
    const std::vector<double> in = sine(40 * kPiece, hz, 44100);
    const std::vector<double> out = downsampled(o, upsampled(o, in));
    std::vector<double> expected(out.size());
    for (std::size_t n = 0; n < out.size(); ++n)
      expected[n] = std::sin(2 * std::numbers::pi * hz * (static_cast<double>(n) - 129) / 44100);
    // The first 300 outputs are skipped so that both filters have filled before any output is
    // compared.
    EXPECT_LT(maxAbsDifference(out, expected, 300), 5e-3) << hz;
  }
}

struct DelayCase {
  int flags;
  int pre;
  int post;
};

class OversamplerDelays : public ::testing::TestWithParam<DelayCase> {};

// While oversampling is off these delays stand in for the filters, each the whole host-rate samples of
// the filter it replaces.
TEST_P(OversamplerDelays, ShiftAnImpulseByTheFilterDelay) {
  const DelayCase c = GetParam();
  Oversampler o(c.flags);
  EXPECT_EQ(delayed(o, Delay::kPre, impulse(3 * kPiece)), impulse(3 * kPiece, c.pre));
  EXPECT_EQ(delayed(o, Delay::kPost, impulse(3 * kPiece)), impulse(3 * kPiece, c.post));
}

INSTANTIATE_TEST_SUITE_P(Flags, OversamplerDelays,
                         ::testing::Values(DelayCase{0x808, 64, 64}, DelayCase{0x8, 64, 0}, DelayCase{0x4, 32, 0},
                                           DelayCase{0x2, 16, 0}, DelayCase{0x10, 1, 0}, DelayCase{0x1, 0, 0},
                                           DelayCase{0x800, 0, 64}, DelayCase{0x100, 0, 1}, DelayCase{0x1000, 0, 0},
                                           DelayCase{0x1100, 0, 0}, DelayCase{0x0, 0, 0}));

TEST(OversamplerDelay, PreAndPostDelayTogetherDelayBy128) {
  Oversampler o(0x808);
  const std::vector<double> in = noise(8 * kPiece, 9);
  const std::vector<double> out = delayed(o, Delay::kPost, delayed(o, Delay::kPre, in));
  // The two 64-sample delays for 0x808 add up to 128: the first 128 outputs are zero and the rest
  // are the input shifted by 128.
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], i < 128 ? 0.0 : in[i - 128]) << i;
}

// Every operation, run on a fresh object, on one that was reset after use, and in pieces of other
// lengths than the effect's 64, must give the same samples.
class OversamplerState : public ::testing::TestWithParam<int> {
 protected:
  struct Outputs {
    std::vector<double> up, roundTrip, pre, post;
    bool operator==(const Outputs&) const = default;
  };

  // The round trip decimates the up-sampler's own output on the same object; the reset after it
  // starts the delays clean, and the closing reset lets a second run on the same object begin from
  // the same state.
  Outputs run(Oversampler& o, const std::vector<int>& pieces) {
    Outputs r;
    const std::vector<double> in = noise(20 * kPiece + 40, 11);
    r.up = upsampled(o, in, pieces);
    r.roundTrip = downsampled(o, r.up, pieces);
    o.reset();
    r.pre = delayed(o, Delay::kPre, in, pieces);
    r.post = delayed(o, Delay::kPost, in, pieces);
    o.reset();
    return r;
  }
};

TEST_P(OversamplerState, ResetReturnsToTheConstructedState) {
  Oversampler fresh(GetParam());
  Oversampler used(GetParam());
  run(used, {kPiece});
  const std::vector<double> junk = noise(2 * kPiece, 13);
  // The junk runs through every operation, so the reset below must clear every history the object
  // holds.
  upsampled(used, junk);
  downsampled(used, junk);
  delayed(used, Delay::kPre, junk);
  delayed(used, Delay::kPost, junk);
  used.reset();
  EXPECT_TRUE(run(fresh, {kPiece}) == run(used, {kPiece}));
}

TEST_P(OversamplerState, OutputDoesNotDependOnHowTheSignalIsSplit) {
  Oversampler o(GetParam());
  const Outputs reference = run(o, {kPiece});
  // The reference run ended with a reset, so each later split starts from the same state; the
  // splits include single samples, an empty call, and a piece longer than the effect's usual 64.
  for (const std::vector<int>& pieces : std::vector<std::vector<int>>{{17, 31}, {1}, {63, 2, 512}, {kPiece, 0, 5}})
    EXPECT_TRUE(run(o, pieces) == reference) << "first piece " << pieces[0];
}

INSTANTIATE_TEST_SUITE_P(Flags, OversamplerState, ::testing::Values(0x808, 0x804, 0x802, 0x1010, 0x101, 0x100));

TEST(Oversampler, EmptyCallsChangeNothing) {
  Oversampler o(0x808);
  double buffer[4] = {0.25, -0.5, 0.75, 1.0};
  // Calls with zero length must neither touch the buffer nor move any history, so the up-sampling
  // that follows matches a fresh object's.
  o.upsample(buffer, 0);
  o.downsample(buffer, 0);
  o.preDelay(buffer, 0);
  o.postDelay(buffer, 0);
  EXPECT_EQ(buffer[0], 0.25);
  EXPECT_EQ(buffer[3], 1.0);
  Oversampler fresh(0x808);
  const std::vector<double> in = noise(2 * kPiece, 17);
  EXPECT_EQ(upsampled(o, in), upsampled(fresh, in));
}

}  // namespace
