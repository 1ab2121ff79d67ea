// Registration and painting of the whole set: every bitmap is there, at its size, and comes out
// the same every time it is painted.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "editor/emberline2_layout.h"
#include "platform/kit/bitmap.h"
#include "tests/artwork/probe.h"

namespace {

namespace layout = emberline2::layout;
using artworktest::painted;
using artworktest::samePixels;
using layout::BitmapSpec;

// Probes every number from kFirstResourceId to kLastResourceId inclusive and keeps those the
// registry holds, so a number registered outside that range never shows up in the comparison
// below.
std::set<std::int32_t> registeredIds() {
  std::set<std::int32_t> ids;
  for (std::int32_t id = kit::kFirstResourceId; id <= kit::kLastResourceId; ++id)
    if (kit::ResourceRegistry::instance().contains(id)) ids.insert(id);
  return ids;
}

// Comparing whole sets makes a table number that is missing and any extra registered number fail
// alike.
TEST(Registration, RegistersEveryBitmapOfTheTableAndNothingElse) {
  registerEmberline2Artwork();
  std::set<std::int32_t> expected;
  for (const BitmapSpec& spec : layout::tables().bitmaps) expected.insert(spec.id);
  EXPECT_EQ(registeredIds(), expected);
}

TEST(Registration, RepeatingItKeepsWhatIsPaintedAndRefillsWhatWentMissing) {
  // The knob is painted before registering again, so the pointer comparison shows that the second
  // registration kept the existing image rather than painting a new one.
  const auto knob = painted(layout::bitmap::kSettingsKnob);
  registerEmberline2Artwork();
  EXPECT_EQ(kit::ResourceRegistry::instance().find(layout::bitmap::kSettingsKnob), knob);
  // Removing one number shows the other case: registration fills in a number that has gone
  // missing.
  kit::ResourceRegistry::instance().unregister(layout::bitmap::kOverLed);
  registerEmberline2Artwork();
  EXPECT_TRUE(kit::ResourceRegistry::instance().contains(layout::bitmap::kOverLed));
}

TEST(Registration, LeavesAnIdTakenByAnotherPictureAlone) {
  registerEmberline2Artwork();
  kit::ResourceRegistry::instance().unregister(layout::bitmap::kLongButton);
  // The 3x3 image held under the long button's number is not one that registration painted;
  // reading width 3 afterwards shows registration left it in place.
  const kit::ScopedResource other(layout::bitmap::kLongButton, kit::Image(3, 3));
  registerEmberline2Artwork();
  EXPECT_EQ(kit::ResourceRegistry::instance().find(layout::bitmap::kLongButton)->width(), 3);
}

class EveryBitmap : public ::testing::TestWithParam<BitmapSpec> {};

TEST_P(EveryBitmap, IsPaintedAtItsSizeTheSameEveryTime) {
  const BitmapSpec& spec = GetParam();
  const auto image = painted(spec.id);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width(), spec.width);
  EXPECT_EQ(image->height(), spec.height);
  // Painted anew once the kept pixels are gone.
  kit::ResourceRegistry::instance().unregister(spec.id);
  registerEmberline2Artwork();
  const auto again = kit::ResourceRegistry::instance().find(spec.id);
  ASSERT_NE(again, nullptr);
  // A different object with the same pixels means the image was painted again from scratch and
  // that painting gives the same result each time.
  EXPECT_NE(again.get(), image.get());
  EXPECT_TRUE(samePixels(*image, *again));
}

TEST_P(EveryBitmap, LoadsAsAKitBitmapByResourceNumber) {
  const BitmapSpec& spec = GetParam();
  // The result is unused; the call only has to leave the number registered before the kit bitmap
  // resolves it by resource description.
  painted(spec.id);
  CBitmap bitmap{CResourceDescription(spec.id)};
  EXPECT_TRUE(bitmap.isLoaded());
  EXPECT_EQ(bitmap.getWidth(), spec.width);
  EXPECT_EQ(bitmap.getHeight(), spec.height);
}

TEST_P(EveryBitmap, PaintsSomethingInEveryFrame) {
  const BitmapSpec& spec = GetParam();
  const auto image = painted(spec.id);
  ASSERT_NE(image, nullptr);
  for (int k = 0; k < spec.frames; ++k) {
    // A bitmap with several frames is cut into frames with frameOf; a single-frame bitmap is
    // checked whole.
    const kit::Image frame = spec.frames > 1 ? artworktest::frameOf(*image, spec, k) : *image;
    const auto opaque =
        std::count_if(frame.pixels().begin(), frame.pixels().end(), [](CColor c) { return c.alpha > 0; });
    // More than an eighth of each frame must have nonzero alpha; for a 62x62 frame that is 3844 /
    // 8 = 480, so at least 481 pixels.
    EXPECT_GT(opaque, frame.width() * frame.height() / 8) << "frame " << k;
  }
}

}  // namespace

namespace emberline2::layout {
// gtest calls this to print a failing parameter, so a failure shows the bitmap's id and name
// instead of the struct's raw bytes.
void PrintTo(const BitmapSpec& spec, std::ostream* os) {
  *os << spec.id << " " << spec.name;
}
}  // namespace emberline2::layout

namespace {

INSTANTIATE_TEST_SUITE_P(Emberline2, EveryBitmap,
                         ::testing::ValuesIn(layout::tables().bitmaps.begin(), layout::tables().bitmaps.end()),
                         [](const ::testing::TestParamInfo<BitmapSpec>& info) {
                           // Each instance is named by its id, so table entries need distinct ids
                           // to give distinct test names.
                           return std::to_string(info.param.id);
                         });

}  // namespace
