// The frame: nested coordinates, clipping, the dirty region and the retained back buffer, event
// routing (capture, hover, focus) and views added or removed while an event is being dispatched.
#include <gtest/gtest.h>

#include "platform/kit/kit.h"
#include "tests/kit/kit_fixture.h"

namespace {

using kittest::FrameTest;
using kittest::PaintView;
using kittest::ProbeView;
using Events = std::vector<std::string>;

// Exercises the frame through a headless window: how nested containers translate coordinates and
// how drawing is clipped. It also covers how dirty views and invalid rectangles become a dirty
// region that idle redraws and presents, and how capture, hover and focus route mouse events.
// ProbeView logs each event as "kind@x,y" in its parent's coordinates, and PaintView fills its
// rectangle and counts its draws. The tests compare those logs and the frame's pixels. Later tests
// change the view tree inside an event handler to check that dispatch copes with views appearing
// or vanishing mid-click.
TEST_F(FrameTest, NestedContainersOffsetTheirChildren) {
  auto* page = add(new CViewContainer(CRect(20, 10, 180, 90)));
  auto* inner = add(new CViewContainer(CRect(5, 5, 100, 60)), page);
  auto* probe = add(new ProbeView(CRect(10, 10, 30, 30)), inner);

  // Offsets add up: 20 + 5 + 10 = 35 across and 10 + 5 + 10 = 25 down.
  EXPECT_EQ(probe->getViewSizeInFrame(), CRect(35, 25, 55, 45));
  CPoint point(36, 26);
  // frameToLocal converts the point in place by taking off both containers' offsets (36 − 25 =
  // 11), so the next line converts those same coordinates back.
  EXPECT_EQ(probe->frameToLocal(point), CPoint(11, 11)) << "the probe's parent coordinates";
  EXPECT_EQ(probe->localToFrame(point), CPoint(36, 26));
  EXPECT_EQ(frame->getViewAt(CPoint(36, 26), true), probe);
  EXPECT_EQ(frame->getViewAt(CPoint(36, 26)), page) << "without deep: the direct child";
  EXPECT_EQ(probe->getFrame(), frame.get());

  // Events reach the probe in the same parent coordinates, with the entry coming before the press.
  window->click(CPoint(36, 26));
  EXPECT_EQ(probe->events, (Events{"entered@11,11", "down@11,11", "up@11,11"}));
}

TEST_F(FrameTest, DrawingIsClippedToEachViewAndItsContainers) {
  auto* page = add(new CViewContainer(CRect(20, 20, 120, 80)));
  add(new PaintView(CRect(10, 10, 30, 30), kRedCColor, 5), page);  // spills over its own edges
  add(new PaintView(CRect(90, 40, 130, 70), kBlueCColor), page);   // partly outside the page
  // The page at (20, 20) puts the red view at frame pixels 30..49. It puts the blue one at
  // 110..149, cut at the page's right edge, 120. The background is white.
  frame->idle();

  EXPECT_EQ(pixel(30, 30), kRedCColor);
  EXPECT_EQ(pixel(49, 49), kRedCColor);
  EXPECT_EQ(pixel(29, 30), kWhiteCColor) << "the spill is clipped to the view";
  EXPECT_EQ(pixel(50, 50), kWhiteCColor);
  EXPECT_EQ(pixel(119, 60), kBlueCColor);
  EXPECT_EQ(pixel(120, 60), kWhiteCColor) << "clipped to the page";
}

TEST_F(FrameTest, DirtyViewsAndInvalidRectsFormTheDirtyRegion) {
  auto* page = add(new CViewContainer(CRect(20, 10, 180, 90)));
  auto* knob = add(new CKnob(CRect(10, 10, 40, 40), nullptr, 1, nullptr, nullptr), page);
  frame->idle();
  EXPECT_TRUE(frame->getDirtyRegion().empty());
  EXPECT_FALSE(frame->isDirty());

  // Changing the value makes the knob dirty. Collecting turns its rect, moved by the page's (20,
  // 10), into a single dirty rect.
  knob->setValue(0.7f);
  EXPECT_TRUE(frame->isDirty()) << "the tree reports a dirty control";
  frame->collectDirtyViews();
  ASSERT_EQ(frame->getDirtyRegion().getRects().size(), 1u);
  EXPECT_EQ(frame->getDirtyRegion().getRects()[0], CRect(30, 20, 60, 50)) << "in frame coordinates";

  frame->idle();
  EXPECT_FALSE(knob->isDirty());
  // invalidRect takes coordinates in the knob's container, so (0, 0, 5, 5) is moved only by the
  // page's offset.
  knob->invalidRect(CRect(0, 0, 5, 5));
  EXPECT_EQ(frame->getDirtyRegion().bounds(), CRect(20, 10, 25, 15));
}

TEST_F(FrameTest, BackBufferRedrawsOnlyTheDirtyRegion) {
  auto* left = add(new PaintView(CRect(10, 10, 50, 50), kRedCColor));
  auto* right = add(new PaintView(CRect(100, 10, 140, 50), kBlueCColor));
  // The first idle draws every view once.
  frame->idle();
  EXPECT_EQ(left->draws, 1);
  EXPECT_EQ(right->draws, 1);
  const std::size_t presents = window->presentCount();

  log.clear();
  frame->idle();
  EXPECT_TRUE(log.entries().empty()) << "nothing dirty, nothing drawn";
  EXPECT_EQ(window->presentCount(), presents);

  // Only the right view is redrawn, clipped to and presented, while the back buffer keeps the left
  // view's pixels.
  right->setDirty(true);
  frame->idle();
  EXPECT_EQ(left->draws, 1);
  EXPECT_EQ(right->draws, 2);
  EXPECT_EQ(window->lastPresented(), (std::vector<CRect>{CRect(100, 10, 140, 50)}));
  ASSERT_FALSE(log.entries().empty());
  for (const auto& record : log.entries()) EXPECT_TRUE(CRect(100, 10, 140, 50).contains(record.clip));
  EXPECT_EQ(pixel(20, 20), kRedCColor) << "the rest of the picture is kept";
  EXPECT_EQ(pixel(120, 20), kBlueCColor);
}

TEST_F(FrameTest, HiddenAndRemovedViewsLeaveTheirPlaceRedrawn) {
  auto* view = add(new PaintView(CRect(10, 10, 50, 50), kRedCColor));
  frame->idle();
  // Hiding or removing a view dirties its area, which is repainted with the white background.
  view->setVisible(false);
  frame->idle();
  EXPECT_EQ(pixel(20, 20), kWhiteCColor);
  view->setVisible(true);
  frame->idle();
  EXPECT_EQ(pixel(20, 20), kRedCColor);
  frame->removeView(view);
  frame->idle();
  EXPECT_EQ(pixel(20, 20), kWhiteCColor);
}

TEST_F(FrameTest, TheViewThatHandledMouseDownCapturesTheClick) {
  auto* a = add(new ProbeView(CRect(0, 0, 50, 50)));
  auto* b = add(new ProbeView(CRect(50, 0, 100, 50)));

  // Once a view handles the press, the moves and the release go to it even outside its rect. Hover
  // stays frozen until the release.
  window->mouseDown(CPoint(10, 10));
  EXPECT_TRUE(window->hasMouseCapture());
  window->mouseMove(CPoint(70, 10), kLButton);
  window->mouseUp(CPoint(70, 10));
  EXPECT_FALSE(window->hasMouseCapture());
  EXPECT_EQ(a->events, (Events{"entered@10,10", "down@10,10", "moved@70,10", "up@70,10", "exited@70,10"}));
  EXPECT_EQ(b->events, (Events{"entered@70,10"})) << "no hover changes while captured";
}

TEST_F(FrameTest, ClicksThatNeedNoMoreEventsAreNotCaptured) {
  // This probe answers the press without wanting moves or the release, so no capture starts and it
  // never sees an up.
  auto* once = add(new ProbeView(CRect(0, 0, 50, 50), kMouseDownEventHandledButDontNeedMovedOrUpEvents));
  auto* below = add(new ProbeView(CRect(0, 0, 100, 50)), nullptr);
  // Taking the view out without forgetting it and adding it before the first one places it
  // underneath, spanning both probes' area.
  frame->removeView(below, false);
  frame->addView(below, once);  // beneath the first one

  window->mouseDown(CPoint(10, 10));
  EXPECT_FALSE(frame->hasMouseCapture());
  window->mouseUp(CPoint(10, 10));
  EXPECT_EQ(once->events, (Events{"entered@10,10", "down@10,10"}));
  EXPECT_TRUE(below->events.empty()) << "the topmost handler took the click";

  // A refusing view on top passes the press to the next view under the pointer, which gets the
  // down without having been entered.
  auto* refusing = add(new ProbeView(CRect(60, 0, 100, 50), kMouseEventNotHandled));
  window->mouseDown(CPoint(70, 10));
  EXPECT_EQ(refusing->events, (Events{"entered@70,10", "down@70,10"}));
  EXPECT_EQ(below->events, (Events{"down@70,10"})) << "an unhandled click falls through";
  window->mouseUp(CPoint(70, 10));
}

TEST_F(FrameTest, HoverTracksTheInnermostViewUnderThePointer) {
  auto* page = add(new CViewContainer(CRect(0, 0, 100, 100)));
  auto* a = add(new ProbeView(CRect(10, 10, 30, 30)), page);
  auto* b = add(new ProbeView(CRect(40, 10, 60, 30)), page);

  // On the event that brings the pointer in, a view gets both entered and a move. It gets moves
  // while the pointer stays, and exited once the pointer reaches another view or bare page.
  window->mouseMove(CPoint(15, 15));
  window->mouseMove(CPoint(16, 15));
  window->mouseMove(CPoint(45, 15));
  window->mouseMove(CPoint(80, 80));
  EXPECT_EQ(a->events, (Events{"entered@15,15", "moved@15,15", "moved@16,15", "exited@45,15"}));
  EXPECT_EQ(b->events, (Events{"entered@45,15", "moved@45,15", "exited@80,80"}));
  EXPECT_EQ(frame->getMouseOverView(), page);

  window->mouseMove(CPoint(50, 20));
  // Leaving the window exits the hovered view. Afterwards the location is reported as unknown, yet
  // the last point is still filled in.
  window->mouseLeave();
  EXPECT_EQ(b->events.back(), "exited@50,20");
  CPoint where;
  EXPECT_FALSE(frame->getCurrentMouseLocation(where));
  EXPECT_EQ(where, CPoint(50, 20));
}

TEST_F(FrameTest, ARightClickPassesButtonsAndModifiersThrough) {
  auto* knob = add(new CKnob(CRect(0, 0, 40, 40), &listener, 3, nullptr, nullptr));
  // The knob refuses the right button, so there is no capture and no edit begins.
  EXPECT_EQ(window->mouseDown(CPoint(20, 20), kRButton), kMouseEventNotHandled);
  EXPECT_FALSE(frame->hasMouseCapture());
  EXPECT_EQ(listener.begins, 0);
  // The buttons and modifiers of the press stay readable on the frame while it lasts.
  EXPECT_EQ(window->mouseDown(CPoint(20, 20), kLButton | kShift), kMouseEventHandled);
  EXPECT_EQ(frame->getCurrentMouseButtons(), CButtonState(kLButton | kShift));
  window->mouseUp(CPoint(20, 20));
  EXPECT_EQ(knob->getTag(), 3);
}

TEST_F(FrameTest, APageSwapInsideAClickIsSafe) {
  bool firstDestroyed = false;
  auto* first = add(new CViewContainer(CRect(0, 0, 100, 100)));
  auto* second = new CViewContainer(CRect(0, 0, 100, 100));
  auto* switcher = add(new ProbeView(CRect(10, 10, 50, 50), kMouseEventHandled, &firstDestroyed), first);
  auto* target = add(new ProbeView(CRect(10, 10, 50, 50)), second);
  // The handler puts the second page in and removes the first, destroying the very view that is
  // handling the press.
  switcher->onDown = [&] {
    frame->addView(second);
    frame->removeView(first);  // releases the page, and the switcher with it
  };

  window->mouseDown(CPoint(20, 20));
  // The switcher is destroyed before mouseDown returns, and the capture is dropped rather than
  // left on it.
  EXPECT_TRUE(firstDestroyed) << "released once the click no longer uses it";
  EXPECT_FALSE(frame->hasMouseCapture());
  // The rest of this click goes to no view, so the new page's probe only sees the pointer enter.
  window->mouseMove(CPoint(25, 25), kLButton);
  window->mouseUp(CPoint(25, 25));
  EXPECT_EQ(frame->getNbViews(), 1);
  EXPECT_EQ(frame->getView(0), second);
  EXPECT_EQ(target->events, (Events{"entered@25,25"}));

  // The next full click reaches the new page normally.
  window->click(CPoint(20, 20));
  EXPECT_EQ(target->events.back(), "up@20,20");
  // A redraw after the swap runs over the new tree.
  frame->idle();
}

TEST_F(FrameTest, PagesRemovedWithoutForgetCanComeBack) {
  auto* page = add(new CViewContainer(CRect(0, 0, 100, 100)));
  // The frame's reference and keeper's make two.
  const SharedPointer<CViewContainer> keeper(page);
  EXPECT_EQ(page->getNbReference(), 2);
  frame->removeView(page, false);
  EXPECT_EQ(page->getNbReference(), 2) << "the frame's reference went back to the caller";
  EXPECT_FALSE(page->isAttached());
  EXPECT_TRUE(frame->addView(page)) << "and goes to the frame again";
  EXPECT_FALSE(frame->addView(page)) << "a view lives in one container at a time";
  EXPECT_EQ(page->getNbReference(), 2);
  EXPECT_TRUE(page->isAttached());
}

TEST_F(FrameTest, ViewsAddedDuringDispatchGetNoEventsOfThatClick) {
  auto* bottom = add(new ProbeView(CRect(0, 0, 100, 100)));
  ProbeView* late = nullptr;
  // The handler adds a covering view while the press is still being dispatched.
  bottom->onDown = [&] { late = add(new ProbeView(CRect(0, 0, 100, 100))); };
  window->mouseDown(CPoint(5, 5));
  window->mouseUp(CPoint(5, 5));
  ASSERT_NE(late, nullptr);
  // The capture carries the bottom view's click through to the release. The late view, now on top,
  // only takes the hover after that.
  EXPECT_EQ(bottom->events, (Events{"entered@5,5", "down@5,5", "up@5,5", "exited@5,5"}));
  EXPECT_EQ(late->events, (Events{"entered@5,5"}));
}

TEST_F(FrameTest, FocusGoesToClickedControlsAndKeysFollowIt) {
  auto* knob = add(new CKnob(CRect(0, 0, 40, 40), &listener, 1, nullptr, nullptr));
  knob->setWheelInc(0.25f);
  knob->setValue(0.5f);
  EXPECT_EQ(window->pressKey(VKEY_UP), kKeyNotHandled) << "no focus yet";

  window->click(CPoint(20, 2));  // the top of the knob: 0.5
  EXPECT_EQ(frame->getFocusView(), knob);
  // Up adds the 0.25 wheel increment: 0.5 becomes 0.75.
  EXPECT_EQ(window->pressKey(VKEY_UP), kKeyHandled);
  EXPECT_FLOAT_EQ(knob->getValue(), 0.75f);

  window->click(CPoint(150, 80));  // empty space
  EXPECT_EQ(frame->getFocusView(), nullptr);
}

}  // namespace
