// The view tree: insertion, hit testing, IDs, moving, the drawing-state stack, the invalidation
// queue, keyboard focus and mouse dispatch.
#include "hostlib/views/plugin_view.h"

#include <gtest/gtest.h>

#include <array>

#include "hostlib/core/tmx_error.h"
#include "tests/views/view_test_support.h"

namespace {

using hostlib::CPlugInView;
using namespace viewtest;

// Runs the action and returns the code of the CTMXError it throws, or 0 when it returns normally;
// other exception types pass through.
int CodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const hostlib::CTMXError& error) {
    return error.Code();
  }
  return 0;
}

TEST(PlugInViewTest, NestedInsertionSinksIntoTheFirstContainer) {
  CPlugInView root;
  const Rect all = R(0, 0, 100, 100);
  root.SetBounds(&all);
  auto* first = AddChild(root, R(0, 0, 60, 60));
  auto* second = AddChild(root, R(10, 10, 70, 70));
  auto* inBoth = new CPlugInView;
  const Rect small = R(20, 20, 30, 30);
  inBoth->SetBounds(&small);
  // The rect 20..30 fits inside both first (0..60) and second (10..70); the expectation is that it
  // sinks into first, the earlier container in list order.
  root.AddSubView(inBoth, true);
  EXPECT_EQ(inBoth->GetParent(), first);
  auto* outside = new CPlugInView;
  const Rect wide = R(50, 50, 90, 90);
  outside->SetBounds(&wide);
  // The right edge 90 passes first's 60 and second's 70, so this view stays a direct child of root
  // and is appended after second.
  root.AddSubView(outside, true);
  EXPECT_EQ(outside->GetParent(), &root);
  EXPECT_EQ(second->GetNextSibling(), outside);
  // Adding a null view must not throw, or the rest of the test would not run.
  root.AddSubView(nullptr, true);
  root.RemoveSubView(second);
  EXPECT_EQ(first->GetNextSibling(), outside);
  // Removal unlinks the view from its siblings and clears its parent; the test then deletes it
  // itself.
  EXPECT_EQ(second->GetParent(), nullptr);
  delete second;
}

TEST(PlugInViewTest, HitTestingAndIds) {
  CPlugInView root;
  const Rect all = R(0, 0, 100, 100);
  root.SetBounds(&all);
  auto* a = AddChild(root, R(0, 0, 50, 50));
  auto* b = AddChild(root, R(20, 20, 80, 80));
  auto* deep = AddChild(*b, R(60, 60, 70, 70));
  EXPECT_EQ(root.FindViewAt(P(30, 30)), a);  // overlapping: the first in list order
  EXPECT_EQ(root.FindViewAt(P(65, 65)), deep);
  EXPECT_EQ(root.FindViewAt(P(90, 5)), &root);
  // Root spans 0..100, so x = 100 already lies outside it and no view is found.
  EXPECT_EQ(root.FindViewAt(P(100, 5)), nullptr);
  deep->SetID(0x44454550);
  a->SetID(0x44454550);
  EXPECT_EQ(root.FindSubViewByID(0x44454550), a);  // direct children first
  // With a's ID cleared, the search has to descend into b to reach deep.
  a->SetID(hostlib::kNoViewId);
  EXPECT_EQ(root.FindSubViewByID(0x44454550), deep);
  // Asking for kNoViewId finds nothing, even though a now carries that value.
  EXPECT_EQ(root.FindSubViewByID(hostlib::kNoViewId), nullptr);
  EXPECT_EQ(deep->GetRootView(), &root);
}

TEST(PlugInViewTest, HideTwiceMovesOnceAndShowRestores) {
  CPlugInView root;
  auto* child = AddChild(root, R(10, 5, 20, 15));
  child->Hide();
  child->Hide();
  // Each Hide is expected to shift left by 16384 only while the view is shown, so two calls move
  // it once; Show undoes the shift once in the same way.
  EXPECT_EQ(child->Bounds().left, 10 + 16384);
  child->Show();
  child->Show();
  EXPECT_EQ(child->Bounds().left, 10);
  // MoveTo keeps the 10 by 10 size: the top becomes 40 and the right edge 30 + 10 = 40.
  child->MoveTo(30, 40);
  EXPECT_EQ(child->Bounds().top, 40);
  EXPECT_EQ(child->Bounds().right, 40);
}

TEST(PlugInViewTest, DrawingStackHoldsFourLevels) {
  PortFixture fixture;
  CPlugInView root;
  const Rect all = R(0, 0, 100, 100);
  root.SetBounds(&all);
  // With no port set, BeginDrawing is expected to fail with a null-pointer code rather than push a
  // level.
  EXPECT_EQ(CodeOf([&] { root.BeginDrawing(nullptr); }), hostlib::kErrNullPointer);
  root.SetPort(fixture.port);
  EXPECT_EQ(CodeOf([&] { root.EndDrawing(); }), hostlib::kErrAssertion);
  // Four nested levels are accepted; the fifth push fails with an assertion code.
  for (int i = 0; i < 4; ++i) root.BeginDrawing(nullptr);
  EXPECT_EQ(CodeOf([&] { root.BeginDrawing(nullptr); }), hostlib::kErrAssertion);
  for (int i = 0; i < 4; ++i) root.EndDrawing();
  EXPECT_EQ(root.DrawingDepth(), 0);
  OpaqueGrafPort* current = nullptr;
  // Once every level is popped, the current port is expected to be null again, as it was before
  // the first BeginDrawing.
  ZX_GetPort(&current);
  EXPECT_EQ(current, nullptr);
}

TEST(PlugInViewTest, InvalidationQueueUnitesAndIsBounded) {
  std::vector<CPlugInView> views(129);
  const Rect a = R(0, 0, 10, 10), b = R(20, 20, 30, 30);
  // Two rects for the same view are united into one queue entry, so the count stays 1.
  hostlib::InvalidateView(&views[0], &a);
  hostlib::InvalidateView(&views[0], &b);
  EXPECT_EQ(hostlib::InvalidationQueueCount(), 1);
  for (int i = 1; i < 128; ++i) hostlib::InvalidateView(&views[static_cast<std::size_t>(i)], &a);
  // Views 0..127 fill the queue's 128 entries, so the 129th distinct view fails.
  EXPECT_EQ(CodeOf([&] { hostlib::InvalidateView(&views[128], &a); }), hostlib::kErrAssertion);
  // The queue is global state read through free functions, so every entry is forgotten to leave it
  // empty for later tests.
  for (auto& view : views) hostlib::ForgetInvalidView(&view);
  EXPECT_EQ(hostlib::InvalidationQueueCount(), 0);
}

TEST(PlugInViewTest, OverlayClipsDrawingAndQueuesTheViewUntilItIsGone) {
  PortFixture fixture;
  OpaqueGrafPtr menuPort = zellext::NewOffscreenPort(50, 50, P(40, 0));
  std::vector<std::string> log;
  CPlugInView root;
  const Rect all = R(0, 0, 100, 100);
  root.SetBounds(&all);
  auto* child = AddChild(root, R(0, 0, 100, 100), &log, "c");
  root.SetPort(fixture.port);
  const Rect menu = R(0, 0, 20, 20);
  // After a flush given an overlay port and rect, Update on a view is expected to queue it instead
  // of drawing; a flush with null port and rect then draws it and empties the queue.
  hostlib::FlushInvalidViews(menuPort, &menu);
  child->Update(nullptr);
  EXPECT_EQ(hostlib::InvalidationQueueCount(), 1);
  log.clear();
  hostlib::FlushInvalidViews(nullptr, nullptr);
  EXPECT_EQ(log, std::vector<std::string>{"c:draw"});
  EXPECT_EQ(hostlib::InvalidationQueueCount(), 0);
  zellext::DisposeOffscreenPort(menuPort);
}

struct KeyCase {
  const char* name;
  char key;
  std::uint16_t modifiers;
  int focusAt;  // index of the focused view before the key
  // One child is built per entry, so at most four, matching the four names.
  std::vector<bool> focusable;
  int focusAfter;  // -1: none
  // The expected log entries after the key, in order.
  std::vector<std::string> log;
};

class FocusKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(FocusKeys, MoveOrEndTheFocus) {
  const KeyCase& c = GetParam();
  PortFixture fixture;
  std::vector<std::string> log;
  CPlugInView root;
  const Rect all = R(0, 0, 200, 100);
  root.SetBounds(&all);
  root.SetPort(fixture.port);
  root.Activate();
  std::vector<RecordingView*> views;
  const char* names[] = {"a", "b", "c", "d"};
  for (std::size_t i = 0; i < c.focusable.size(); ++i) {
    // Child i spans x = 40i to 40i + 30, so a click at focusAt * 40 + 5 lands inside child
    // focusAt; for example focusAt 2 clicks x = 85, inside c (80..110).
    views.push_back(AddChild(root, R(static_cast<int>(i) * 40, 0, static_cast<int>(i) * 40 + 30, 30), &log, names[i]));
    views.back()->focusable = c.focusable[i];
  }
  root.MouseDown(&(const EventRecord&)MouseDownAt(P(c.focusAt * 40 + 5, 5)));
  ASSERT_EQ(root.GetFocus(), views[static_cast<std::size_t>(c.focusAt)]);
  // The log is cleared after the focusing click so that only the key's effects are compared.
  log.clear();
  std::uint8_t handled = 0;
  root.HandleKey(&(const EventRecord&)KeyEvent(c.key, c.modifiers), &handled);
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(root.GetFocus(), c.focusAfter < 0 ? nullptr : views[static_cast<std::size_t>(c.focusAfter)]);
  EXPECT_EQ(log, c.log);
}

// Tab moves to the next focusable view, skipping b where it is not focusable and wrapping from the
// last; when no other view is focusable, Tab ends the focus. Shift-Tab moves backwards. Return
// (13) and Escape (27) end the focus with "+" and "-", Enter (3) ends and begins again on the same
// view, and any other key reaches the focused view.
INSTANTIATE_TEST_SUITE_P(
    Keys, FocusKeys,
    ::testing::Values(KeyCase{"TabNext", 9, 0, 0, {true, false, true}, 2, {"a:end+", "c:begin"}},
                      KeyCase{"TabWraps", 9, 0, 2, {true, false, true}, 0, {"c:end+", "a:begin"}},
                      KeyCase{"TabAloneClears", 9, 0, 1, {false, true, false}, -1, {"b:end+"}},
                      KeyCase{"ShiftTabFromFirstGoesToLastAfter",
                              9,
                              kShiftKeyModifier,
                              0,
                              {true, true, false, true},
                              3,
                              {"a:end+", "d:begin"}},
                      KeyCase{
                          "ShiftTabBack", 9, kShiftKeyModifier, 3, {true, true, false, true}, 1, {"d:end+", "b:begin"}},
                      KeyCase{"Return", 13, 0, 0, {true}, -1, {"a:end+"}},
                      KeyCase{"Escape", 27, 0, 0, {true}, -1, {"a:end-"}},
                      KeyCase{"Enter", 3, 0, 0, {true}, 0, {"a:end+", "a:begin"}},
                      KeyCase{"Other", 'x', 0, 0, {true}, 0, {"a:key x"}}),
    [](const auto& info) { return info.param.name; });

TEST(PlugInViewTest, ClicksGoToTheNearestClickableView) {
  PortFixture fixture;
  std::vector<std::string> log;
  CPlugInView root;
  const Rect all = R(0, 0, 100, 100);
  root.SetBounds(&all);
  auto* parent = AddChild(root, R(0, 0, 60, 60), &log, "p");
  parent->focusable = true;
  // The inner view, added with false, is expected not to take the click, so the click at (15,15)
  // goes to its parent p.
  AddChild(*parent, R(10, 10, 20, 20), &log, "inner", false);
  root.SetPort(fixture.port);
  root.Activate();
  fixture.Click(P(15, 15));
  root.MouseDown(&(const EventRecord&)MouseDownAt(P(15, 15)));
  // The click is followed by a highlight and two draw passes over p and its inner view.
  EXPECT_EQ(log, (std::vector<std::string>{"p:click", "p:highlight", "p:draw", "inner:draw", "p:draw", "inner:draw"}));
  EXPECT_EQ(root.GetFocus(), parent);
  log.clear();
  // x = 150 lies outside root's 100-wide bounds, so the focused view is expected to end with
  // "end-" and lose the focus.
  root.MouseDown(&(const EventRecord&)MouseDownAt(P(150, 15)));
  EXPECT_EQ(log, std::vector<std::string>{"p:end-"});
  EXPECT_EQ(root.GetFocus(), nullptr);
}

TEST(PlugInViewTest, SynthesizedClickDoesNotHighlight) {
  PortFixture fixture;
  std::vector<std::string> log;
  CPlugInView root;
  const Rect all = R(0, 0, 100, 100);
  root.SetBounds(&all);
  root.SetPort(fixture.port);
  AddChild(root, R(0, 0, 60, 60), &log, "v");
  fixture.Click(P(5, 5));
  // A click marked with the synthesized message logs only the click, with no highlight or redraw.
  root.MouseDown(&(const EventRecord&)MouseDownAt(P(5, 5), kButtonStateModifier, kSynthesizedClickMessage));
  EXPECT_EQ(log, std::vector<std::string>{"v:click"});
}

TEST(PlugInViewTest, DragKeepsTheChildInsideItsParent) {
  PortFixture fixture;
  CPlugInView root;
  const Rect all = R(0, 0, 100, 100);
  root.SetBounds(&all);
  root.SetPort(fixture.port);
  auto* knob = AddChild(root, R(10, 10, 30, 20));
  knob->SetDraggable(true);
  // The mouse goes from (15,15) to (200,40): dy = 25 moves the top from 10 to 35, while dx = 185
  // would carry the right edge to 215, past the limit.
  zellext::QueueDrag(P(15, 15), P(200, 40), 5);
  root.MouseDown(&(const EventRecord&)MouseDownAt(P(15, 15)));
  // The limit is the parent inset by 1: the child stops with its right edge at 99.
  EXPECT_EQ(knob->Bounds().right, 99);
  EXPECT_EQ(knob->Bounds().top, 35);
  EXPECT_FALSE(knob->IsDragging());
  EXPECT_FALSE(knob->IsHighlighted());
}

TEST(PlugInViewTest, MovingRedrawsTheUncoveredStripsThroughTheRoot) {
  PortFixture fixture;
  CPlugInView root;
  const Rect all = R(0, 0, 100, 100);
  root.SetBounds(&all);
  auto* child = AddChild(root, R(10, 10, 30, 30));
  root.SetPort(fixture.port);
  zellext::ClearDrawOps();
  child->MoveByRedrawing(5, 5);
  std::vector<std::array<int, 4>> erased;
  for (const auto& op : zellext::DrawOps())
    if (op.ordinal == 265) erased.push_back({op.rect.left, op.rect.top, op.rect.right, op.rect.bottom});
  // The rows above the new top, then the columns left of the new left within the new rows.
  const std::vector<std::array<int, 4>> strips = {{10, 10, 30, 15}, {10, 15, 15, 30}};
  EXPECT_EQ(erased, strips);
  EXPECT_EQ(child->Bounds().left, 15);
  zellext::ClearDrawOps();
  // After the first move the child spans 15..35; moving by 50 puts it at 65..85, which does not
  // overlap, so the whole old rect is erased.
  child->MoveByRedrawing(50, 0);  // apart from the old place: the whole old rectangle
  erased.clear();
  for (const auto& op : zellext::DrawOps())
    if (op.ordinal == 265) erased.push_back({op.rect.left, op.rect.top, op.rect.right, op.rect.bottom});
  EXPECT_EQ(erased, (std::vector<std::array<int, 4>>{{15, 15, 35, 35}}));
}

TEST(PlugInViewTest, TabWithoutFocusIsNotHandled) {
  PortFixture fixture;
  CPlugInView root;
  root.SetPort(fixture.port);
  // The starting value 7 shows whether HandleKey writes the flag at all; with no focused view, Tab
  // must report 0.
  std::uint8_t handled = 7;
  root.HandleKey(&(const EventRecord&)KeyEvent(9), &handled);
  EXPECT_EQ(handled, 0);
}

}  // namespace
