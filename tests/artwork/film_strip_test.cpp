// Film strips that show a value: knob pointers at the kit knob's angles, meter needles over the
// scale marks of the levels they read, LEDs that brighten frame by frame, switches whose frames
// differ, and the readout's glyph cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "editor/emberline2_layout.h"
#include "platform/kit/knob.h"
#include "resources/meter_art.h"
#include "tests/artwork/probe.h"

namespace {

namespace layout = emberline2::layout;
namespace art = emberline2::artwork;
namespace b = layout::bitmap;
using artworktest::angleAround;
using artworktest::angleDifference;
using artworktest::degrees;
using artworktest::frameOf;
using artworktest::kitKnobAngle;
using artworktest::luminance;
using artworktest::painted;
using artworktest::pointerAngle;
using artworktest::specOf;
using layout::BitmapSpec;

// Parameterised by bitmap id; the spec and the painted strip are looked up from it.
class KnobStrip : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(KnobStrip, PointerInFrameKFollowsTheKitKnobAngleForItsValue) {
  const BitmapSpec& spec = specOf(GetParam());
  const auto image = painted(spec.id);
  ASSERT_NE(image, nullptr);
  // Frame k of N frames shows the value k/(N-1). With 101 frames, frame 0 is 0, frame 50 is 0.5
  // and frame 100 is 1. The pointer angle measured there must lie within 3 degrees of the kit
  // knob's angle for that value.
  for (int k = 0; k < spec.frames; ++k) {
    const float value = static_cast<float>(k) / static_cast<float>(spec.frames - 1);
    const double measured = pointerAngle(frameOf(*image, spec, k));
    EXPECT_NEAR(degrees(angleDifference(measured, kitKnobAngle(spec, value))), 0.0, 3.0) << "frame " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Emberline2, KnobStrip,
                         ::testing::Values(b::kPercentKnob, b::kDriveKnob, b::kHighFreqKnob, b::kLowFreqKnob,
                                           b::kGainKnob, b::kReleaseKnob, b::kSettingsKnob),
                         [](const ::testing::TestParamInfo<std::int32_t>& info) { return std::to_string(info.param); });

// Fixed frames for both meter curves. At level 0.5 the plain curve gives frame 29 and the
// square-root curve 43; at 1.44 they give 97 and 79. Level -1 lands on the same frame as 0, which
// is frame 2, and level 4 on the last frame, 100.
TEST(MeterCurve, ShowsTheFramesTheMeterIsKnownToShow) {
  struct Case {
    float level;
    int plain;
    int squareRoot;
  };
  for (const Case& c : {Case{0.0f, 2, 2}, Case{0.5f, 29, 43}, Case{1.0f, 63, 63}, Case{1.44f, 97, 79},
                        Case{-1.0f, 2, 2}, Case{4.0f, 100, 100}}) {
    EXPECT_EQ(art::meterFrameForLevel(c.level, false), c.plain) << c.level;
    EXPECT_EQ(art::meterFrameForLevel(c.level, true), c.squareRoot) << c.level;
  }
}

// One meter face: its bitmap id, whether its marks and frames follow the square-root curve, and
// the decibels its first and last marks must carry.
struct Face {
  std::int32_t id;
  bool squareRoot;
  float lowest;
  float highest;
};

// Lets gtest print a parameter as its bitmap id instead of raw bytes.
void PrintTo(const Face& face, std::ostream* os) {
  *os << "face " << face.id;
}

class MeterFace : public ::testing::TestWithParam<Face> {};

// Angles around the pivot where the frame differs from another frame whose needle is far away.
double needleAngle(const kit::Image& frame, const kit::Image& elsewhere, const art::NeedleGeometry& g) {
  double sum = 0;
  int count = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) {
      const double r = std::hypot(x + 0.5 - g.pivot.x, y + 0.5 - g.pivot.y);
      if (r < g.scaleRadius - 2 || r > g.scaleRadius + g.tickLength + 2) continue;
      if (luminance(elsewhere.pixel(x, y)) - luminance(frame.pixel(x, y)) < 40) continue;
      sum += angleAround(g.pivot.x, g.pivot.y, x + 0.5, y + 0.5);
      ++count;
    }
  // NaN when no pixel passed, so callers can assert that a needle was found.
  return count ? sum / count : NAN;
}

// Just outside the scale's baseline, where every tick, long or short, is ink.
double tickRadius(const art::NeedleGeometry& g) {
  // 2 px beyond the baseline lies inside every tick, so the sampling ring there crosses short
  // ticks too.
  return g.scaleRadius + 2.0;
}

// The angle of the scale tick nearest to `around`: the darkest spot of the tick band there.
double tickAngle(const kit::Image& face, const art::NeedleGeometry& g, double around) {
  const double r = tickRadius(g);
  double best = around;
  double darkest = 1e9;
  for (double d = -2.5; d <= 2.5; d += 0.05) {
    const double a = around + d * M_PI / 180;
    const double x = g.pivot.x + std::cos(a) * r;
    const double y = g.pivot.y + std::sin(a) * r;
    // Truncating the coordinates picks the pixel that contains the sampled point.
    const double level = luminance(face.pixel(static_cast<int>(x), static_cast<int>(y)));
    if (level < darkest) {
      darkest = level;
      best = a;
    }
  }
  return best;
}

TEST_P(MeterFace, NeedleOfTheFrameShownForAMarksLevelPassesOverThatMark) {
  const Face face = GetParam();
  const BitmapSpec& spec = specOf(face.id);
  const auto image = painted(face.id);
  ASSERT_NE(image, nullptr);
  const art::NeedleGeometry g = art::needleGeometry();
  // The marks of this face's scale; the first and last must carry the face's lowest and highest
  // decibels.
  const auto marks = art::meterMarks(face.squareRoot);
  ASSERT_FALSE(marks.empty());
  EXPECT_FLOAT_EQ(marks.front().decibels, face.lowest);
  EXPECT_FLOAT_EQ(marks.back().decibels, face.highest);
  for (const art::MeterMark& mark : marks) {
    // The mark's decibels become a level, and that level becomes a frame by the same curve the
    // face uses.
    const int k = art::meterFrameForLevel(art::decibelsToLevel(mark.decibels), face.squareRoot);
    SCOPED_TRACE(std::to_string(mark.decibels) + " dB in frame " + std::to_string(k));
    const kit::Image frame = frameOf(*image, spec, k);
    // The comparison frame has its needle at the far end: frame 100 for frames below 50, otherwise
    // frame 0. A mark shown in frame 29 is compared with frame 100.
    const kit::Image elsewhere = frameOf(*image, spec, k < 50 ? 100 : 0);
    const double needle = needleAngle(frame, elsewhere, g);
    ASSERT_FALSE(std::isnan(needle));
    // Ticks are searched in `elsewhere`, where no needle covers the band near this angle; in
    // `frame` the needle itself would be the darkest spot.
    const double tick = tickAngle(elsewhere, g, needle);
    // The tick is there: darker than the face around it.
    const double tx = g.pivot.x + std::cos(tick) * tickRadius(g);
    const double ty = g.pivot.y + std::sin(tick) * tickRadius(g);
    // A luminance below 150 tells a printed tick from bare face, so the darkest spot found is
    // really ink.
    EXPECT_LT(luminance(elsewhere.pixel(static_cast<int>(tx), static_cast<int>(ty))), 150);
    EXPECT_NEAR(degrees(angleDifference(needle, tick)), 0.0, 1.0);
  }
}

// Checks every tenth frame (0, 10, ..., 100 for 101 frames). Each measured angle must exceed the
// one before, starting above -π. A NaN angle fails the comparison.
TEST_P(MeterFace, NeedleSweepsClockwiseFrameByFrame) {
  const Face face = GetParam();
  const BitmapSpec& spec = specOf(face.id);
  const auto image = painted(face.id);
  const art::NeedleGeometry g = art::needleGeometry();
  double last = -M_PI;
  for (int k = 0; k < spec.frames; k += 10) {
    // Same far-needle comparison frame as in the mark test.
    const double needle = needleAngle(frameOf(*image, spec, k), frameOf(*image, spec, k < 50 ? 100 : 0), g);
    EXPECT_GT(needle, last) << k;
    last = needle;
  }
}

// The plain face spans -20 to +3 dB, and the wide face uses the square-root curve over -40 to +6
// dB.
INSTANTIATE_TEST_SUITE_P(Emberline2, MeterFace,
                         ::testing::Values(Face{b::kMeterFace, false, -20, 3}, Face{b::kMeterFaceWide, true, -40, 6}),
                         [](const ::testing::TestParamInfo<Face>& info) { return std::to_string(info.param.id); });

// Each frame's mean seen luminance must beat the previous frame's by more than 2. The centre pixel
// of frame 0 must be darker than 60.
TEST(OverLed, GrowsBrighterFrameByFrameFromDark) {
  const BitmapSpec& spec = specOf(b::kOverLed);
  const auto image = painted(spec.id);
  std::vector<double> brightness;
  for (int k = 0; k < spec.frames; ++k) {
    const kit::Image frame = frameOf(*image, spec, k);
    brightness.push_back(artworktest::meanSeenLuminance(frame));
    if (k > 0) {
      EXPECT_GT(brightness[k], brightness[k - 1] + 2) << k;
    }
  }
  const kit::Image dark = frameOf(*image, spec, 0);
  EXPECT_LT(luminance(dark.pixel(spec.frameWidth / 2, spec.frameHeight / 2)), 60);
}

// Every frame of every switch-like bitmap tells its state apart from the others.
class SwitchStrip : public ::testing::TestWithParam<std::int32_t> {};

// Compares every pair of frames, i < j: 4 frames give 6 pairs. Each pair needs at least 6 pixels
// whose colour distance exceeds 30.
TEST_P(SwitchStrip, FramesDiffer) {
  const BitmapSpec& spec = specOf(GetParam());
  const auto image = painted(spec.id);
  ASSERT_GE(spec.frames, 2);
  for (int i = 0; i < spec.frames; ++i)
    for (int j = i + 1; j < spec.frames; ++j) {
      const kit::Image a = frameOf(*image, spec, i);
      const kit::Image c = frameOf(*image, spec, j);
      int differing = 0;
      for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
          if (artworktest::colourDistance(a.pixel(x, y), c.pixel(x, y)) > 30) ++differing;
      EXPECT_GE(differing, 6) << "frames " << i << " and " << j;
    }
}

INSTANTIATE_TEST_SUITE_P(Emberline2, SwitchStrip,
                         ::testing::Values(b::kMetersSwitch, b::kMeterTypeButton, b::kProcessButton, b::kModeButton,
                                           b::kChannelSelector, b::kLinkButton, b::kKnobModeSwitch, b::kWeqButton,
                                           b::kLongButton, b::kAutoButton, b::kBrickwallButton, b::kDefaultPresetButton,
                                           b::kDefaultBankButton, b::kRecallMemoA, b::kRecallMemoB, b::kLoadBank,
                                           b::kSaveBank, b::kStoreMemoA, b::kStoreMemoB, b::kProgramRocker,
                                           b::kLoadPreset, b::kSavePreset),
                         [](const ::testing::TestParamInfo<std::int32_t>& info) { return std::to_string(info.param); });

// The last cell is taken as the blank one. No two cells may have identical pixels.
TEST(ReadoutGlyphs, CellsAreDistinctAndTheBlankOneIsEmpty) {
  const BitmapSpec& spec = specOf(b::kReadoutGlyphs);
  const auto image = painted(spec.id);
  std::vector<kit::Image> cells;
  for (int k = 0; k < spec.frames; ++k) cells.push_back(frameOf(*image, spec, k));
  for (std::size_t i = 0; i < cells.size(); ++i)
    for (std::size_t j = i + 1; j < cells.size(); ++j)
      EXPECT_FALSE(artworktest::samePixels(cells[i], cells[j])) << "cells " << i << " and " << j;
  // Blank: one even colour, the display glass that every other cell shows behind its glyph.
  const kit::Image& blank = cells.back();
  // The blank cell's top-left pixel is taken as the glass colour; it must be opaque and fill the
  // whole blank cell.
  const CColor glass = blank.pixel(0, 0);
  EXPECT_EQ(glass.alpha, 255);
  for (const CColor c : blank.pixels()) EXPECT_EQ(c, glass);
  // Every cell's top-left corner, glyph cells included, must show the same glass.
  for (const kit::Image& cell : cells) EXPECT_EQ(cell.pixel(0, 0), glass);
  // A glyph is lit: brighter than the glass.
  for (std::size_t i = 0; i + 1 < cells.size(); ++i)
    EXPECT_GT(artworktest::meanSeenLuminance(cells[i]), luminance(glass) + 5) << "cell " << i;
}

}  // namespace
