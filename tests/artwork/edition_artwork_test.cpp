// The first and the reduced edition's bitmaps: registered over each other's numbers, painted at their
// sizes the same every time, knobs at the kit knob's angles, switch frames that tell their states
// apart, the needle meter's LED, cover and backgrounds that print every label.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/kit/bitmap.h"
#include "platform/kit/knob.h"
#include "platform/kit/resources.h"
#include "resources/artwork_sets.h"
#include "resources/background_art.h"
#include "resources/emberline2_artwork.h"
#include "tests/artwork/edition_probe.h"
#include "tests/artwork/probe.h"

namespace {

namespace full = emberline2::layout;
namespace first = emberline::layout;
namespace reduced = emberlet::layout;
namespace art = emberline2::artwork;
using artworktest::angleAround;
using artworktest::angleDifference;
using artworktest::degrees;
using artworktest::frameOf;
using artworktest::kitKnobAngle;
using artworktest::luminance;
using artworktest::pointerAngle;
using artworktest::printedPixels;
using artworktest::samePixels;
using editiontest::Edition;
using editiontest::EditionBitmap;
using editiontest::painted;
using editiontest::specOf;
using full::BitmapSpec;
using full::ControlSpec;

// Short name for the singleton registry that every edition registers into, so state carries over
// from one step of a test to the next.
kit::ResourceRegistry& registry() {
  return kit::ResourceRegistry::instance();
}

// Registration.

TEST(ArtworkSets, EachEditionTakesOverTheNumbersAnotherEditionHolds) {
  // The steps run in order and each depends on what the previous registration left behind; it
  // starts from the full edition, whose 19002 is 443 pixels high.
  registerEmberline2Artwork();
  EXPECT_EQ(registry().find(19002)->height(), 443);
  // Held so that the reduced edition's registration can be checked for leaving this exact object
  // in place.
  const auto sharedStrip = registry().find(full::bitmap::kProgramRocker);

  registerEmberletArtwork();
  // Every reduced-edition number is then present at the reduced table's size, whether it was free
  // before or replaced the full edition's picture.
  for (const BitmapSpec& spec : reduced::tables().bitmaps) {
    SCOPED_TRACE(spec.id);
    ASSERT_TRUE(registry().contains(spec.id));
    EXPECT_EQ(registry().find(spec.id)->width(), spec.width);
    EXPECT_EQ(registry().find(spec.id)->height(), spec.height);
  }
  // artworkSetOf reports which edition owns a number: 19002 and 19100 now belong to the reduced
  // edition, while the program rocker keeps its full-edition owner.
  EXPECT_EQ(art::artworkSetOf(19002), art::ArtworkSet::Emberlet);
  EXPECT_EQ(art::artworkSetOf(19100), art::ArtworkSet::Emberlet);
  EXPECT_EQ(art::artworkSetOf(full::bitmap::kProgramRocker), art::ArtworkSet::Emberline2);
  EXPECT_EQ(registry().find(full::bitmap::kProgramRocker), sharedStrip) << "pictures both show stay painted";

  registerEmberline1Artwork();
  // Registering the first edition gives 19100 its 460-pixel-high picture and gives 19002 the
  // 443-high one again.
  EXPECT_EQ(registry().find(19100)->height(), 460);
  EXPECT_EQ(registry().find(19002)->height(), 443);
  EXPECT_EQ(registry().find(19009)->width(), 1243) << "the full edition's drive knob again";
  EXPECT_EQ(art::artworkSetOf(19100), art::ArtworkSet::Emberline);
  // A number the first edition shares with the full edition is reported as the full edition's set.
  EXPECT_EQ(art::artworkSetOf(19008), art::ArtworkSet::Emberline2);

  registerEmberline2Artwork();
  // Registering the full edition again reclaims 19002.
  EXPECT_EQ(art::artworkSetOf(19002), art::ArtworkSet::Emberline2);
  EXPECT_EQ(art::artworkSetOf(19100), art::ArtworkSet::Emberline) << "a number the full edition does not use";
}

TEST(ArtworkSets, RegisteringAgainKeepsWhatIsPainted) {
  registerEmberletArtwork();
  const auto knob = registry().find(reduced::bitmap::kDriveKnob);
  registerEmberletArtwork();
  // Same object: registering the same edition a second time repaints nothing.
  EXPECT_EQ(registry().find(reduced::bitmap::kDriveKnob), knob);
  registry().unregister(reduced::bitmap::kOverLed);
  registerEmberletArtwork();
  // After the over LED is removed, registering paints it again, 63 pixels high.
  EXPECT_EQ(registry().find(reduced::bitmap::kOverLed)->height(), 63);
}

TEST(ArtworkSets, PicturesRegisteredOtherwiseStayUnlessForced) {
  registerEmberletArtwork();
  registry().unregister(reduced::bitmap::kLeftCover);
  const kit::ScopedResource other(reduced::bitmap::kLeftCover, kit::Image(3, 3));
  // A picture registered outside the artwork sets reports no owning set.
  EXPECT_EQ(art::artworkSetOf(reduced::bitmap::kLeftCover), std::nullopt);
  // Neither edition's normal registration replaces that 3x3 picture, as the width check below
  // shows.
  registerEmberletArtwork();
  registerEmberline1Artwork();
  EXPECT_EQ(registry().find(reduced::bitmap::kLeftCover)->width(), 3);

  const auto knob = registry().find(reduced::bitmap::kKneeKnob);
  // Forced registration overwrites the foreign picture with the 146-wide cover, and it also
  // repaints pictures it already holds, so the knee knob becomes a new object.
  forceRegisterEmberletArtwork();
  EXPECT_EQ(registry().find(reduced::bitmap::kLeftCover)->width(), 146);
  EXPECT_NE(registry().find(reduced::bitmap::kKneeKnob), knob) << "painted anew";

  // Forcing the first edition in turn puts its own 19100 back.
  forceRegisterEmberline1Artwork();
  EXPECT_EQ(registry().find(19100)->height(), 460);
}

// Every bitmap.

class EveryEditionBitmap : public ::testing::TestWithParam<EditionBitmap> {};

TEST_P(EveryEditionBitmap, IsPaintedAtItsSizeTheSameEveryTime) {
  const auto& [edition, spec] = GetParam();
  // painted returns the edition's image by reference; comparing it with a fresh paint from the
  // edition's painter requires every paint to give the same pixels.
  const kit::Image& image = painted(edition, spec.id);
  EXPECT_EQ(image.width(), spec.width);
  EXPECT_EQ(image.height(), spec.height);
  EXPECT_TRUE(samePixels(image, editiontest::infoOf(edition).paint(spec)));
}

TEST_P(EveryEditionBitmap, LoadsAsAKitBitmapOnceItsEditionIsRegistered) {
  const auto& [edition, spec] = GetParam();
  // The edition registers first because other editions register different pictures under the same
  // numbers; without this step the bitmap could load another edition's picture.
  editiontest::infoOf(edition).registerArtwork();
  const CBitmap bitmap{CResourceDescription(spec.id)};
  ASSERT_TRUE(bitmap.isLoaded());
  EXPECT_TRUE(samePixels(*bitmap.getImage(), painted(edition, spec.id)));
}

TEST_P(EveryEditionBitmap, PaintsSomethingInEveryFrame) {
  const auto& [edition, spec] = GetParam();
  const kit::Image& image = painted(edition, spec.id);
  for (int k = 0; k < spec.frames; ++k) {
    const kit::Image frame = spec.frames > 1 ? frameOf(image, spec, k) : image;
    const auto opaque =
        std::count_if(frame.pixels().begin(), frame.pixels().end(), [](CColor c) { return c.alpha > 0; });
    // The same rule as for the full edition: more than an eighth of each frame must have nonzero
    // alpha.
    EXPECT_GT(opaque, frame.width() * frame.height() / 8) << "frame " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Editions, EveryEditionBitmap, ::testing::ValuesIn(editiontest::everyBitmap()),
                         editiontest::testName);

// Knobs.

class ReducedEditionKnob : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(ReducedEditionKnob, PointerInFrameKFollowsTheKitKnobAngleForItsValue) {
  const BitmapSpec& spec = specOf(Edition::Emberlet, GetParam());
  const kit::Image& image = painted(Edition::Emberlet, spec.id);
  for (int k = 0; k < spec.frames; ++k) {
    // Frames spread the value evenly from 0 to 1: with 41 frames, frame 20 stands for 20/40 = 0.5
    // and frame 40 for 1. Every knob listed below has at least 25 frames, so frames - 1 is never
    // zero.
    const float value = static_cast<float>(k) / static_cast<float>(spec.frames - 1);
    const double measured = pointerAngle(frameOf(image, spec, k));
    // The pointer angle measured in the frame must lie within 3 degrees of the angle the kit knob
    // uses for that value.
    EXPECT_NEAR(degrees(angleDifference(measured, kitKnobAngle(spec, value))), 0.0, 3.0) << "frame " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Emberlet, ReducedEditionKnob,
                         ::testing::Values(19007, 19008, 19009, 19011, 19013, 19022, 19024, 19032),
                         [](const ::testing::TestParamInfo<std::int32_t>& info) { return std::to_string(info.param); });

// Switches and the LED.

class EditionSwitch : public ::testing::TestWithParam<EditionBitmap> {};

TEST_P(EditionSwitch, FramesDiffer) {
  const auto& [edition, spec] = GetParam();
  const kit::Image& image = painted(edition, spec.id);
  // frameOf needs at least two frames to compare, so a switch with a single frame fails here
  // instead of passing with no pairs.
  ASSERT_GE(spec.frames, 2);
  // Each unordered pair of frames is compared once; three frames give three pairs.
  for (int i = 0; i < spec.frames; ++i)
    for (int j = i + 1; j < spec.frames; ++j) {
      const kit::Image a = frameOf(image, spec, i);
      const kit::Image b = frameOf(image, spec, j);
      int differing = 0;
      // A pixel counts as changed only when its colour distance exceeds 30, so faint shading
      // differences are ignored; at least six such pixels must separate every pair.
      for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
          if (artworktest::colourDistance(a.pixel(x, y), b.pixel(x, y)) > 30) ++differing;
      EXPECT_GE(differing, 6) << "frames " << i << " and " << j;
    }
}

// The first edition's process button, 19114, plus six reduced-edition switches, each looked up in
// its own edition's table.
INSTANTIATE_TEST_SUITE_P(Editions, EditionSwitch,
                         ::testing::Values(EditionBitmap{Edition::Emberline, *first::tables().findBitmap(19114)},
                                           EditionBitmap{Edition::Emberlet, *reduced::tables().findBitmap(19005)},
                                           EditionBitmap{Edition::Emberlet, *reduced::tables().findBitmap(19006)},
                                           EditionBitmap{Edition::Emberlet, *reduced::tables().findBitmap(19014)},
                                           EditionBitmap{Edition::Emberlet, *reduced::tables().findBitmap(19016)},
                                           EditionBitmap{Edition::Emberlet, *reduced::tables().findBitmap(19017)},
                                           EditionBitmap{Edition::Emberlet, *reduced::tables().findBitmap(19026)}),
                         editiontest::testName);

TEST(OverLed, LitOutshinesHeldWhichOutshinesOffAndHeldIsAnotherColour) {
  const BitmapSpec& spec = specOf(Edition::Emberlet, reduced::bitmap::kOverLed);
  const kit::Image& image = painted(Edition::Emberlet, spec.id);
  // The lens sits high in its row: the meter shows the row's upper 18 pixels only.
  const auto lens = [&](int row) { return image.pixel(spec.width / 2, row * spec.frameHeight + 9); };
  // The lens is sampled at mid width, 9 pixels into each frame's row: frame 0 is lit, frame 1 held
  // and frame 2 off.
  const CColor lit = lens(0);
  const CColor held = lens(1);
  const CColor off = lens(2);
  // Brightness must fall in order: lit more than 10 above held, and held more than 60 above off.
  EXPECT_GT(luminance(lit), luminance(held) + 10);
  EXPECT_GT(luminance(held), luminance(off) + 60);
  // Away from the hot centre and the glint the lens shows its colour.
  const auto body = [&](int row) { return image.pixel(spec.width / 2 + 3, row * spec.frameHeight + 12); };
  // Green relative to red tells amber from red: if lit's body is 220 red and 44 green (a share of
  // 0.2), held's share must exceed 0.35.
  const auto greenShare = [](CColor c) { return static_cast<double>(c.green) / c.red; };
  EXPECT_GT(body(0).red, 200);
  EXPECT_GT(greenShare(body(1)), greenShare(body(0)) + 0.15) << "held glows amber, not red";
  for (int row = 0; row < 3; ++row) {
    for (int x = 0; x < spec.width; ++x) {
      // Row 19 of each frame, just below the rows the meter shows, must be fully transparent
      // across the whole width.
      EXPECT_EQ(image.pixel(x, row * spec.frameHeight + 19).alpha, 0) << "below the lens, row " << row;
    }
  }
}

// The needle meter's cover hides the pivot and leaves the scale above its hood clear.
TEST(NeedleCover, HidesThePivotAndLeavesTheScaleClear) {
  for (const reduced::NeedleMeterSpec& meter : reduced::tables().needleMeters) {
    SCOPED_TRACE(std::string(meter.field));
    const kit::Image& cover = painted(Edition::Emberlet, meter.coverBitmap);
    // Converts the pivot into the cover's own pixel coordinates by subtracting the position where
    // the cover sits.
    const int px = static_cast<int>(meter.pivot.x - meter.coverPosition.x);
    const int py = static_cast<int>(meter.pivot.y - meter.coverPosition.y);
    EXPECT_EQ(cover.pixel(px, py).alpha, 255);
    EXPECT_LT(luminance(cover.pixel(px, py)), 80) << "a dark hood";
    // The needle runs from 3 to 68 pixels out: its outer half stays in sight at any angle.
    for (const double angle : {30.0, 60.0, 90.0, 120.0, 150.0}) {
      const double a = angle * M_PI / 180;
      // Samples points 40 pixels out along angles from 30° to 150°. y is subtracted because image
      // rows grow downward, and adding 0.5 before truncation rounds to the nearest pixel. At 90°
      // the sample lies straight above the pivot, 40 rows up.
      const int x = static_cast<int>(px + 0.5 + 40 * std::cos(a));
      const int y = static_cast<int>(py + 0.5 - 40 * std::sin(a));
      EXPECT_EQ(cover.pixel(x, y).alpha, 0) << angle;
    }
    // The plate closes the meter at the bottom.
    for (int x = 0; x < cover.width(); ++x) EXPECT_EQ(cover.pixel(x, cover.height() - 1).alpha, 255) << x;
  }
}

// Backgrounds.

struct Page {
  const char* name;
  // Chooses which edition's painter makes the background, since both editions use the numbers
  // 19100 and 19002.
  Edition edition;
  std::int32_t background;
  // Held as a vector so that several tables and extra rows can be joined into one page.
  std::vector<ControlSpec> controls;
};

std::vector<Page> pages() {
  // Concatenates the given tables into one vector, copying each ControlSpec in order.
  auto joined = [](std::initializer_list<std::span<const ControlSpec>> tables) {
    std::vector<ControlSpec> result;
    for (const auto table : tables) result.insert(result.end(), table.begin(), table.end());
    return result;
  };
  std::vector<ControlSpec> reducedMain = joined({reduced::tables().mainPage, reduced::tables().presetStrip});
  // The reduced edition's needle meters live in a separate table but print labels on the main
  // background; each becomes a ControlSpec with only field, rect and labels set.
  for (const reduced::NeedleMeterSpec& meter : reduced::tables().needleMeters)
    reducedMain.push_back({.field = meter.field, .rect = meter.rect, .labels = meter.labels});
  return {
      {"first edition main", Edition::Emberline, 19100,
       joined({first::tables().mainPage, first::tables().presetStrip})},
      {"first edition settings", Edition::Emberline, 19002, joined({first::tables().settingsPage})},
      {"reduced edition main", Edition::Emberlet, 19100, reducedMain},
      {"reduced edition settings", Edition::Emberlet, 19002, joined({reduced::tables().settingsPage})},
  };
}

TEST(EditionBackgrounds, PrintEveryLabelOfTheirPage) {
  for (const Page& page : pages()) {
    SCOPED_TRACE(page.name);
    const kit::Image& image = painted(page.edition, page.background);
    for (const ControlSpec& control : page.controls)
      for (const full::Label& label : control.labels) {
        const int glyphs = static_cast<int>(label.text.size());
        // The same four-pixels-per-character rule as for the full edition's backgrounds, with
        // labelArea placing each label.
        EXPECT_GE(printedPixels(image, art::labelArea(control, label)), 4 * glyphs)
            << control.field << " '" << label.text << "'";
      }
  }
}

TEST(EditionBackgrounds, TextPrintsOnContrastingWindows) {
  for (const Page& page : pages()) {
    SCOPED_TRACE(page.name);
    const kit::Image& image = painted(page.edition, page.background);
    for (const ControlSpec& control : page.controls) {
      // The same centre-pixel contrast rule, a gap of more than 90, as the full edition's
      // background test.
      const bool printsOnBackground = control.kind == full::ControlClass::BackDisplay ||
                                      control.kind == full::ControlClass::TextEdit ||
                                      control.kind == full::ControlClass::Label2;
      if (!printsOnBackground) continue;
      const CPoint centre = control.rect.getCenter();
      const double under = luminance(image.pixel(static_cast<int>(centre.x), static_cast<int>(centre.y)));
      EXPECT_GT(std::abs(under - luminance(control.text.fontColor)), 90) << control.field;
    }
  }
}

TEST(EditionBackgrounds, FirstEditionNamesItselfAndLeavesTheWeqButtonOut) {
  const kit::Image& main = painted(Edition::Emberline, 19100);
  // The WEQ button is looked up in the full edition's table because the first edition has none;
  // fewer than 4 pixels may be printed in its rect and in each of its label areas.
  const ControlSpec* weq = full::tables().findControl("weqButton");
  ASSERT_NE(weq, nullptr);
  EXPECT_LT(printedPixels(main, weq->rect), 4);
  for (const full::Label& label : weq->labels) EXPECT_LT(printedPixels(main, art::labelArea(*weq, label)), 4);
  // Where the full edition prints the 2 after its name.
  const ControlSpec* fullSwitch = full::tables().findControl("mainPageSwitch");
  ASSERT_NE(fullSwitch, nullptr);
  for (const full::Label& label : fullSwitch->labels)
    if (label.style == full::LabelStyle::LogoAccent) {
      EXPECT_LT(printedPixels(main, art::labelArea(*fullSwitch, label)), 4);
    }
}

}  // namespace
