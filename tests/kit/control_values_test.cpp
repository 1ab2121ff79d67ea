// Values, ranges and dirty rules of controls; the dirty region's bookkeeping; bitmap resources and
// their reference counts.
#include <gtest/gtest.h>

#include "platform/kit/kit.h"
#include "platform/kit/region.h"
#include "tests/kit/kit_fixture.h"

namespace {

using kittest::filmStrip;

struct ClampCase {
  float min, max, set, expected;
};

// setValue clamps to min..max, so 1.5 in 0..1 becomes 1.0. setValueUnbounded stores 1.5 as given,
// and bounceValue then clamps it to the same 1.0.
TEST(ControlValue, SetValueAndBounceValueKeepTheValueInRange) {
  const ClampCase cases[] = {
      {0.0f, 1.0f, 0.5f, 0.5f},  {0.0f, 1.0f, 1.5f, 1.0f},   {0.0f, 1.0f, -0.1f, 0.0f},
      {0.0f, 1.44f, 2.0f, 1.44f}, {-1.0f, 1.0f, -3.0f, -1.0f}, {0.0f, 1.0f, 1.0f, 1.0f},
  };
  for (const auto& c : cases) {
    const auto control = makeOwned<CControl>(CRect(0, 0, 10, 10));
    control->setMin(c.min);
    control->setMax(c.max);
    control->setValue(c.set);
    EXPECT_FLOAT_EQ(control->getValue(), c.expected) << "setValue " << c.set;

    control->setValueUnbounded(c.set);
    EXPECT_FLOAT_EQ(control->getValue(), c.set) << "unbounded " << c.set;
    control->bounceValue();
    EXPECT_FLOAT_EQ(control->getValue(), c.expected) << "bounce " << c.set;
  }
}

// Dirtiness compares the value with the old value. setDirty(false) copies the value into the old
// value, and setDirty(true) puts a value there that cannot equal it.
TEST(ControlValue, DirtyFollowsTheOldValue) {
  const auto control = makeOwned<CControl>(CRect(0, 0, 10, 10));
  EXPECT_TRUE(control->isDirty()) << "a new control is drawn once";

  control->setDirty(false);
  EXPECT_FALSE(control->isDirty());
  EXPECT_EQ(control->getOldValue(), control->getValue());

  control->setValue(0.25f);
  EXPECT_TRUE(control->isDirty()) << "a changed value";
  control->setDirty(false);
  control->setValue(0.25f);
  EXPECT_FALSE(control->isDirty()) << "the same value again";

  control->setDirty(true);
  EXPECT_TRUE(control->isDirty());
  EXPECT_EQ(control->getOldValue(), -1.0f);

  control->setMin(-1.0f);
  control->setValue(-1.0f);
  control->setDirty(true);
  // The old value is normally -1, so for a value of -1 it becomes 0 instead.
  EXPECT_EQ(control->getOldValue(), 0.0f) << "must differ from a value of -1";
}

TEST(ControlValue, CtrlClickRestoresTheDefaultValue) {
  kittest::RecordingListener listener;
  const auto control = makeOwned<CVerticalSwitch>(CRect(0, 0, 10, 30), &listener, 7, nullptr);
  control->setDefaultValue(0.5f);
  // Only left click with the control modifier restores the default. The listener sees one value
  // inside a single begin/end pair.
  EXPECT_FALSE(control->checkDefaultValue(CButtonState(kLButton)));
  EXPECT_FALSE(control->checkDefaultValue(CButtonState(kRButton | kControl)));
  EXPECT_TRUE(control->checkDefaultValue(CButtonState(kLButton | kControl)));
  EXPECT_EQ(control->getValue(), 0.5f);
  EXPECT_EQ(listener.values, std::vector<float>{0.5f});
  EXPECT_EQ(listener.begins, 1);
  EXPECT_EQ(listener.ends, 1);
}

// Contained rects vanish, overlapping ones merge into their bounding rect, and a bridging rect
// merges both into 10, 10, 60, 60.
TEST(DirtyRegion, MergesOverlapsAndSnapsToPixels) {
  kit::Region region;
  region.add(CRect(10, 10, 20, 20));
  region.add(CRect(12, 12, 15, 15));  // inside
  ASSERT_EQ(region.getRects().size(), 1u);

  region.add(CRect(50, 50, 60, 60));  // apart
  EXPECT_EQ(region.getRects().size(), 2u);

  region.add(CRect(18, 18, 52.5, 52.5));  // bridges both
  ASSERT_EQ(region.getRects().size(), 1u);
  EXPECT_EQ(region.getRects()[0], CRect(10, 10, 60, 60));

  region.clear();
  // Fractional edges snap outward to whole pixels: 1.5 becomes 1 and 4.9 becomes 5. A zero-width
  // rect is ignored.
  region.add(CRect(1.5, 2.25, 3.1, 4.9));
  EXPECT_EQ(region.bounds(), CRect(1, 2, 4, 5));
  region.add(CRect(5, 5, 5, 9));  // empty
  EXPECT_EQ(region.getRects().size(), 1u);
}

TEST(Resources, RegistryLooksUpIdsInTheLibraryRange) {
  auto& registry = kit::ResourceRegistry::instance();
  // Both ids outside the range shown are refused.
  EXPECT_FALSE(registry.registerImage(18999, kit::Image(1, 1)));
  EXPECT_FALSE(registry.registerImage(20000, kit::Image(1, 1)));

  int painted = 0;
  // The image is painted lazily on the first bitmap that asks and then reused, so two bitmaps cost
  // one paint.
  const kit::ScopedResource strip(19500, [&] {
    ++painted;
    return filmStrip(4, 3, 5);
  });
  EXPECT_EQ(painted, 0) << "painted on first use only";
  const auto bitmap = makeOwned<CBitmap>(CResourceDescription(19500));
  const auto again = makeOwned<CBitmap>(CResourceDescription(19500));
  EXPECT_EQ(painted, 1);
  EXPECT_TRUE(bitmap->isLoaded());
  EXPECT_EQ(bitmap->getWidth(), 4);
  EXPECT_EQ(bitmap->getHeight(), 15);
  EXPECT_EQ(bitmap->getResourceDescription().id, 19500);
  EXPECT_EQ(bitmap->getImage()->pixel(0, 7), kittest::stripColor(2));

  // A replacement leaves bitmaps already made as they were.
  registry.registerImage(19500, kit::Image(2, 2));
  EXPECT_EQ(bitmap->getWidth(), 4);

  // An id with nothing registered leaves the bitmap unloaded with zero width.
  const auto missing = makeOwned<CBitmap>(CResourceDescription(19501));
  EXPECT_FALSE(missing->isLoaded());
  EXPECT_EQ(missing->getWidth(), 0);
}

class CountedBitmap : public CBitmap {
 public:
  // The destructor sets the caller's flag, which must outlive the bitmap.
  CountedBitmap(bool& destroyed) : CBitmap(filmStrip(2, 2, 2)), destroyed(destroyed) {}
  ~CountedBitmap() override { destroyed = true; }

 private:
  bool& destroyed;
};

// The count starts at 1 for the creator, and each view using it adds one. The bitmap is destroyed
// only when the last holder, here the knob's copy, forgets it.
TEST(Resources, ViewsHoldTheirOwnReferenceToABitmap) {
  bool destroyed = false;
  CBitmap* bitmap = new CountedBitmap(destroyed);
  EXPECT_EQ(bitmap->getNbReference(), 1);

  auto* knob = new CAnimKnob(CRect(0, 0, 2, 2), nullptr, 1, bitmap);
  auto* button = new COnOffButton(CRect(0, 0, 2, 2), nullptr, 2, bitmap);
  EXPECT_EQ(bitmap->getNbReference(), 3);
  bitmap->forget();  // the creator lets go once the controls hold it
  EXPECT_FALSE(destroyed);

  // Clearing the background releases the button's reference before the button itself goes.
  button->setBackground(nullptr);
  button->forget();
  EXPECT_EQ(bitmap->getNbReference(), 1);

  CView* copy = knob->newCopy();
  EXPECT_EQ(bitmap->getNbReference(), 2) << "a copy holds its own reference";
  knob->forget();
  EXPECT_FALSE(destroyed);
  copy->forget();
  EXPECT_TRUE(destroyed);
}

}  // namespace
