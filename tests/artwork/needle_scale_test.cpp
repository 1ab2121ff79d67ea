// The reduced edition's needle meters as they are drawn: the meter's own needle, over the painted
// scale and under the painted cover, points at the mark of the level it shows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "editor/controls/old_vu_meter.h"
#include "platform/kit/draw_context.h"
#include "resources/meter_art.h"
#include "resources/needle_meter_art.h"
#include "tests/artwork/edition_probe.h"
#include "tests/artwork/probe.h"

namespace {

namespace reduced = emberlet::layout;
namespace art = emberlet::artwork;
using artworktest::angleAround;
using artworktest::angleDifference;
using artworktest::degrees;
using artworktest::luminance;
using editiontest::Edition;
using editiontest::painted;

// Wraps the edition probe's cached painting of the id in a new CBitmap held by a SharedPointer.
SharedPointer<CBitmap> bitmapOf(std::int32_t id) {
  return owned(new CBitmap(painted(Edition::Emberlet, id)));
}

// The meter drawn at a level onto a grey page.
class DrawnMeter {
 public:
  // Members are declared with scale, cover and led before meter, so these bitmaps exist before the
  // meter is built from their raw pointers. They also stay alive as long as the meter does.
  explicit DrawnMeter(const reduced::NeedleMeterSpec& spec)
      : spec(spec),
        scale(bitmapOf(spec.scaleBitmap)),
        cover(bitmapOf(spec.coverBitmap)),
        led(bitmapOf(spec.ledBitmap)),
        meter(owned(new COldVuMeter(spec.rect, nullptr, spec.tag, scale.get(), cover.get(), spec.ledPosition,
                                    spec.coverPosition.x, spec.coverPosition.y, led.get(), spec.pivot.x, spec.pivot.y,
                                    spec.innerRadius, spec.outerRadius))) {
    meter->setMax(spec.maximum);
  }

  // Each call draws on a fresh 450 x 377 grey page, clipped to the meter's rectangle. Pixels
  // outside that rectangle stay grey, so two drawings differ only where the meter changed.
  kit::Image at(float level) {
    kit::Image page(450, 377, CColor{60, 60, 60, 255});
    CDrawContext context(page);
    context.setClipRect(spec.rect);
    meter->setValue(level);
    meter->draw(&context);
    return page;
  }

 private:
  // A reference: the spec passed in must outlive this object; the test passes one from the
  // edition's tables.
  const reduced::NeedleMeterSpec& spec;
  SharedPointer<CBitmap> scale;
  SharedPointer<CBitmap> cover;
  SharedPointer<CBitmap> led;
  SharedPointer<COldVuMeter> meter;
};

// The mean angle, about the needle's centre, of the pixels the needle darkens within the scale's tick
// band; the needle's faint shadow stays below the threshold.
double needleAngle(const kit::Image& drawn, const kit::Image& elsewhere, CPoint centre, double inner, double outer) {
  double sum = 0;
  int count = 0;
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x) {
      const double r = std::hypot(x + 0.5 - centre.x, y + 0.5 - centre.y);
      if (r < inner || r > outer) continue;
      if (luminance(elsewhere.pixel(x, y)) - luminance(drawn.pixel(x, y)) < 60) continue;
      sum += angleAround(centre.x, centre.y, x + 0.5, y + 0.5);
      ++count;
    }
  return count ? sum / count : NAN;
}

// The angle of the darkest spot of the scale's tick band near `around`: the tick there.
double tickAngle(const kit::Image& scale, const art::NeedleScaleGeometry& g, double around) {
  // 2 px beyond the baseline, inside every tick whatever its length.
  const double r = g.baseline + 2;
  double best = around;
  double darkest = 1e9;
  for (double d = -2.5; d <= 2.5; d += 0.05) {
    const double a = around + d * M_PI / 180;
    const double level = luminance(scale.pixel(static_cast<int>(g.centre.x + std::cos(a) * r),
                                               static_cast<int>(g.centre.y + std::sin(a) * r)));
    if (level < darkest) {
      darkest = level;
      best = a;
    }
  }
  return best;
}

class NeedleScale : public ::testing::TestWithParam<std::string> {};

TEST_P(NeedleScale, TheNeedleDrawnForAMarksLevelPassesOverThatMark) {
  const reduced::NeedleMeterSpec* spec = reduced::tables().findNeedleMeter(GetParam());
  ASSERT_NE(spec, nullptr);
  const art::NeedleScaleGeometry g = art::needleScaleGeometry(*spec);
  const kit::Image& scale = painted(Edition::Emberlet, spec->scaleBitmap);
  // The pivot pixel's centre, in the same half-pixel terms as the pixel centres that needleAngle
  // measures.
  const CPoint centre(spec->pivot.x + 0.5, spec->pivot.y + 0.5);
  DrawnMeter meter(*spec);
  // Two reference drawings with the needle at opposite ends, reused as the far drawing for every
  // mark.
  const kit::Image atRest = meter.at(0);
  const kit::Image atFullScale = meter.at(controls::kNeedleFullScale);

  const auto marks = art::needleScaleMarks();
  ASSERT_FALSE(marks.empty());
  EXPECT_FLOAT_EQ(marks.front().decibels, -20);
  EXPECT_FLOAT_EQ(marks.back().decibels, 3);
  for (const emberline2::artwork::MeterMark& mark : marks) {
    SCOPED_TRACE(std::to_string(mark.decibels) + " dB");
    const float level = emberline2::artwork::decibelsToLevel(mark.decibels);
    // Negated, the meter's own angle for the level is what the measured angle is compared with.
    const double expected = -controls::needleAngle(level);
    // Marks below -90 degrees lie toward rest at -150 degrees, so they are compared with the
    // full-scale drawing; the other marks are compared with the drawing at rest.
    const kit::Image& far = expected < -M_PI / 2 ? atFullScale : atRest;
    const double needle = needleAngle(meter.at(level), far, centre, g.baseline - 2, g.baseline + g.tickLength + 2);
    ASSERT_FALSE(std::isnan(needle));
    // First the meter draws the needle where its own angle puts it; only then is the painted scale
    // checked under it.
    EXPECT_NEAR(degrees(angleDifference(needle, expected)), 0.0, 1.0) << "the needle is where the meter puts it";
    const double tick = tickAngle(scale, g, needle);
    const double r = g.baseline + 2;
    EXPECT_LT(luminance(scale.pixel(static_cast<int>(g.centre.x + std::cos(tick) * r),
                                    static_cast<int>(g.centre.y + std::sin(tick) * r))),
              150)
        << "a tick is printed there";
    EXPECT_NEAR(degrees(angleDifference(needle, tick)), 0.0, 1.0);
  }
}

TEST_P(NeedleScale, MarksRiseFromRestToFullScaleAndZeroIsTheRedBandsStart) {
  // The angle of -200 dB is the rest position, -150 degrees; each mark's angle must rise strictly,
  // and the last must stay below -30 degrees.
  double last = art::markAngle(-200);
  EXPECT_NEAR(degrees(last), -150.0, 1e-3);
  for (const emberline2::artwork::MeterMark& mark : art::needleScaleMarks()) {
    EXPECT_GT(art::markAngle(mark.decibels), last) << mark.decibels;
    last = art::markAngle(mark.decibels);
  }
  EXPECT_LT(last, -30.0 * M_PI / 180);
  // Inside the baseline the scale is red from 0 dB on only.
  const reduced::NeedleMeterSpec* spec = reduced::tables().findNeedleMeter(GetParam());
  const art::NeedleScaleGeometry g = art::needleScaleGeometry(*spec);
  const kit::Image& scale = painted(Edition::Emberlet, spec->scaleBitmap);
  // Samples 2.2 px inside the baseline at the dB's mark angle; red means red above 150 and green
  // below 100.
  const auto redAt = [&](double decibels) {
    const double a = art::markAngle(static_cast<float>(decibels));
    const CColor c = scale.pixel(static_cast<int>(g.centre.x + std::cos(a) * (g.baseline - 2.2)),
                                 static_cast<int>(g.centre.y + std::sin(a) * (g.baseline - 2.2)));
    return c.red > 150 && c.green < 100;
  };
  EXPECT_FALSE(redAt(-3.5));
  EXPECT_TRUE(redAt(0.75));
  EXPECT_TRUE(redAt(2.75));
}

// Both needle meters of the reduced edition, found by name and used as test names.
INSTANTIATE_TEST_SUITE_P(Emberlet, NeedleScale, ::testing::Values("meterLeft", "meterRight"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
