// Control views and their editors: the step mapping, binding by ID, the slider and dial layouts
// and tracking, text entry, radio groups, and the touch of a process control during a click.
#include "hostlib/views/control_editor.h"

#include <gtest/gtest.h>

#include <memory>

#include "hostlib/core/tmx_error.h"
#include "hostlib/views/item_list_view.h"
#include "tests/views/view_test_support.h"

namespace {

using namespace hostlib;
using namespace viewtest;

// Used both as the ID of the process control view and as the ID an editor is bound to, which is
// how an editor finds its view in these tests.
constexpr std::uint32_t kGain = 0x4741494E;  // 'GAIN'

// steps is the count set on the view, step an index into it, and value the control value expected
// for that index; the test checks the mapping in both directions.
struct StepCase {
  std::int32_t steps;
  std::int32_t step;
  std::int32_t value;
};

class StepMapping : public ::testing::TestWithParam<StepCase> {};

// With fewer than two steps ValueToStep answers 0 for any value, so only then is the reverse
// mapping expected to give 0 instead of the step; the {1, 0} and {0, 3} cases thus only pin
// StepToValue to kControlMin.
TEST_P(StepMapping, OddCountsPutTheMiddleStepAtZero) {
  CControlView view;
  view.SetNumSteps(GetParam().steps);
  EXPECT_EQ(view.StepToValue(GetParam().step), GetParam().value);
  EXPECT_EQ(view.ValueToStep(GetParam().value), GetParam().steps < 2 ? 0 : GetParam().step);
}

// With five steps the middle index 2 lands on 0 and the ends on kControlMin and kControlMax; four
// steps have no middle, so their expected values come from IndexToControl over indices 0 to 3.
INSTANTIATE_TEST_SUITE_P(Counts, StepMapping,
                         ::testing::Values(StepCase{5, 2, 0}, StepCase{5, 0, kControlMin}, StepCase{5, 4, kControlMax},
                                           StepCase{4, 1, IndexToControl(1, 0, 3)},
                                           StepCase{4, 2, IndexToControl(2, 0, 3)}, StepCase{1, 0, kControlMin},
                                           StepCase{0, 3, kControlMin}));

TEST(ControlViewTest, FewerThanTwoStepsMapEveryValueToStepZero) {
  CControlView view;
  view.SetNumSteps(1);
  EXPECT_EQ(view.ValueToStep(kControlMax), 0);
  EXPECT_EQ(view.ValueToStep(0), 0);
}

// Before binding, the view answers from what SetNumSteps and SetValue stored. Bound to a
// FakeProcess control it answers from that control (11 steps, value 42, default 7), and binding to
// null brings back the stored 7 steps.
TEST(ControlViewTest, UnboundProcessViewAnswersFromItsFields) {
  CProcessControlView view;
  view.SetNumSteps(7);
  view.SetValue(1234);
  EXPECT_EQ(view.GetNumSteps(), 7);
  EXPECT_EQ(view.GetValue(), 1234);
  std::uint8_t text[256];
  // The text comes back with a length byte first, so 255 leaves room for it in the 256-byte
  // buffer; 0x00050000, with 5 in its upper 16 bits, reads back as "5".
  view.ValueToText(0x00050000, text, 255);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "5");
  FakeProcess process;
  process.controls = {{11, 42, 7}};
  process.Bind(&view, 1);
  EXPECT_EQ(view.GetNumSteps(), 11);
  EXPECT_EQ(view.GetValue(), 42);
  EXPECT_EQ(view.GetDefaultValue(), 7);
  view.BindToProcessControl(nullptr, 0, false);
  EXPECT_EQ(view.GetNumSteps(), 7);
}

// An editor that counts how often it is redrawn and told of value changes.
class CountingEditor : public CControlEditor {
 public:
  void ValueChanged() override { ++changes; }
  void Update(const Rect*) override { ++redraws; }
  int changes = 0;
  int redraws = 0;
};

// Attaching notifies the editor of the value once. Changing only the highlight text does not
// redraw the editors, while changing the first value from 0 to 2 does. SetControlHighlighted(true)
// twice adds a single redraw, so the repeated state is not drawn again.
TEST(ControlViewTest, HighlightTextAloneDoesNotRedrawTheEditors) {
  CControlView view;
  CountingEditor editor;
  view.AttachEditor(&editor);
  EXPECT_EQ(editor.changes, 1);
  view.SetControlHighlightValues(0, 0, "new text");
  EXPECT_EQ(editor.redraws, 0);
  view.SetControlHighlightValues(2, 0, "new text");
  EXPECT_EQ(editor.redraws, 1);
  view.SetControlHighlighted(true);
  view.SetControlHighlighted(true);
  EXPECT_EQ(editor.redraws, 2);
  char text[256];
  std::int16_t colour = 0, value = 0;
  view.GetControlHighlight(&colour, &value, text);
  EXPECT_STREQ(text, "new text");
  // editor is declared after view and so is destroyed before it; detaching it here comes first.
  view.DetachEditor(&editor);
}

// An editor bound to one view throws CTMXError when attached to another; DetachAllEditors clears
// the binding, which BoundView then reports as null.
TEST(ControlViewTest, ReattachingABoundEditorToAnotherViewIsAnError) {
  CControlView first, second;
  CountingEditor editor;
  first.AttachEditor(&editor);
  EXPECT_THROW(second.AttachEditor(&editor), CTMXError);
  first.DetachAllEditors();
  EXPECT_EQ(editor.BoundView(), nullptr);
}

// A root with one editor child whose bound ID is `code`; opening binds it.
struct EditorTree {
  // editor keeps a plain pointer to the child added under root; Open on the editor comes before
  // root.Opened, and the tests read the binding only after both.
  explicit EditorTree(std::uint32_t code, CControlEditor* editorToAdd = new CSliderControlEditor) {
    const Rect all = R(0, 0, 200, 200);
    root.SetBounds(&all);
    editor = editorToAdd;
    const Rect area = R(10, 10, 30, 110);
    editor->SetBounds(&area);
    editor->SetBoundViewId(code);
    root.AddSubView(editor, false);
    editor->Open();
    root.Opened();
  }
  CCustomView root;
  CControlEditor* editor;
};

// The three IDs in the loop leave the editor unbound: it then keeps SetValue's value itself and
// reports one step. An ID that no view has, kGain here, makes a CProcessControlView with empty
// bounds under root, which the editor binds to; root.Closing undoes that binding.
TEST(ControlEditorTest, NoIdsWorkOnTheLocalValueAndUnknownIdsMakeAHiddenControlView) {
  for (std::uint32_t none : {kNoViewId, 0x4E6F4944u, 0x4E6F4964u}) {
    EditorTree tree(none);
    EXPECT_EQ(tree.editor->BoundView(), nullptr);
    tree.editor->SetValue(99);
    EXPECT_EQ(tree.editor->GetValue(), 99);
    EXPECT_EQ(tree.editor->GetNumSteps(), 1);
  }
  EditorTree tree(kGain);
  auto* made = dynamic_cast<CProcessControlView*>(tree.root.FindSubViewByID(kGain));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(tree.editor->BoundView(), made);
  EXPECT_TRUE(RectIsEmpty(made->Bounds()));
  tree.root.Closing();
  EXPECT_EQ(tree.editor->BoundView(), nullptr);
}

TEST(ControlEditorTest, ExistingViewOfAnotherClassGivesNoBinding) {
  CCustomView root;
  auto* other = new CCustomView;
  other->SetID(kGain);
  root.AddSubView(other, false);
  // A view found by the ID that is not a control view is not bound to: the call returns null.
  EXPECT_EQ(FindOrCreateControlView(other, kGain), nullptr);
}

struct ThumbCase {
  const char* name;
  Rect bounds;
  bool reverse;
  std::int32_t value;
  Rect thumb;
};

class SliderThumb : public ::testing::TestWithParam<ThumbCase> {};

// On a vertical slider the thumb sits at the bottom for kControlMin, and on a horizontal one at
// the left; reverse swaps the ends. For the value 0, the vertical top is the travel 85 less 42,
// that is 43, and the bottom is 43 + 15 = 58.
TEST_P(SliderThumb, FollowsTheValue) {
  const ThumbCase& c = GetParam();
  CSliderControlEditor slider;
  slider.SetBounds(&c.bounds);
  if (c.reverse) {
    auto description = ParseViewDescription("!Slider(('SLID') ('NONE') (reverse))", nullptr);
    ASSERT_TRUE(description);
    DescriptionCursor cursor(*description);
    slider.ReadDescription(cursor);
    // The bounds are set again after reading the description, so the thumb is laid out in the
    // case's own bounds.
    slider.SetBounds(&c.bounds);
  }
  slider.SetValue(c.value);
  Rect thumb;
  slider.GetThumbRect(&thumb);
  EXPECT_EQ(thumb.top, c.thumb.top);
  EXPECT_EQ(thumb.left, c.thumb.left);
  EXPECT_EQ(thumb.bottom, c.thumb.bottom);
  EXPECT_EQ(thumb.right, c.thumb.right);
}

// Vertical 20 x 100: thumb height 15, travel 85; horizontal 100 x 20: thumb width 15.
// The middle value 0 gives pos = 0x4000 * 85 / 0x7FFF = 42.
INSTANTIATE_TEST_SUITE_P(
    Layouts, SliderThumb,
    ::testing::Values(ThumbCase{"VerticalMin", R(0, 0, 20, 100), false, kControlMin, R(0, 85, 20, 100)},
                      ThumbCase{"VerticalMax", R(0, 0, 20, 100), false, kControlMax, R(0, 0, 20, 15)},
                      ThumbCase{"VerticalMiddle", R(0, 0, 20, 100), false, 0, R(0, 43, 20, 58)},
                      ThumbCase{"VerticalReverseMin", R(0, 0, 20, 100), true, kControlMin, R(0, 0, 20, 15)},
                      ThumbCase{"HorizontalMin", R(10, 0, 110, 20), false, kControlMin, R(10, 0, 25, 20)},
                      ThumbCase{"HorizontalMax", R(10, 0, 110, 20), false, kControlMax, R(95, 0, 110, 20)},
                      ThumbCase{"HorizontalReverseMax", R(10, 0, 110, 20), true, kControlMax, R(10, 0, 25, 20)}),
    [](const auto& info) { return info.param.name; });

// The 100-pixel vertical slider has 85 pixels of travel. A plain drag spreads that travel over 85
// steps, so 10 pixels up move 10 steps from the index of 0; with the command key the same travel
// stands for 85 * 6 steps, so 10 pixels move a sixth as far. The log must open with the touch and
// end with the release, and the Thumb child's bounds must follow the computed thumb rectangle.
TEST(ControlEditorTest, SliderDragIsOneStepPerPixelAndSixTimesFinerWithCommand) {
  for (const bool fine : {false, true}) {
    PortFixture fixture;
    FakeProcess process;
    process.controls = {{101, 0, 0}};
    CCustomView root;
    const Rect all = R(0, 0, 200, 200);
    root.SetBounds(&all);
    auto* view = new CProcessControlView;
    view->SetID(kGain);
    root.AddSubView(view, false);
    auto* slider = new CSliderControlEditor;
    const Rect area = R(10, 10, 30, 110);  // vertical: travel 85
    slider->SetBounds(&area);
    slider->SetBoundViewId(kGain);
    slider->SetClickable(true);
    root.AddSubView(slider, false);
    slider->Open();
    root.Opened();
    root.SetPort(fixture.port);
    process.Bind(view, 1);
    Rect thumb;
    slider->GetThumbRect(&thumb);
    const Point start = P(20, (thumb.top + thumb.bottom) / 2);
    // The drag is queued before MouseDown, which the test expects to track the whole gesture
    // within the call, since the results are read right after it.
    zellext::QueueDrag(start, P(20, start.v - 10), 5);
    root.MouseDown(&(const EventRecord&)MouseDownAt(start, fine ? kCommandKeyModifier : 0));
    const std::int32_t range = fine ? 85 * 6 : 85;
    const std::int32_t expected = IndexToControl(ControlToIndex(0, 0, range) + 10, 0, range);
    EXPECT_EQ(process.controls[0].value, expected) << fine;
    EXPECT_EQ(process.log.front(), "touch 1");
    EXPECT_EQ(process.log.back(), "release 1");
    slider->GetThumbRect(&thumb);
    EXPECT_EQ(slider->Thumb()->Bounds().top, thumb.top);
  }
}

// An option-click sets the control's default, -5, and the log shows the touch held around the set:
// touch, set, release, in that order.
TEST(ControlEditorTest, OptionClickResetsToTheDefaultAndHoldsTheTouch) {
  PortFixture fixture;
  FakeProcess process;
  process.controls = {{101, 12345, -5}};
  EditorTree tree(kGain);
  tree.root.SetPort(fixture.port);
  tree.editor->SetClickable(true);
  process.Bind(dynamic_cast<CProcessControlView*>(tree.editor->BoundView()), 1);
  fixture.Click(P(20, 20));
  tree.root.MouseDown(&(const EventRecord&)MouseDownAt(P(20, 20), kOptionKeyModifier));
  EXPECT_EQ(process.controls[0].value, -5);
  EXPECT_EQ(process.log, (std::vector<std::string>{"touch 1", "set 1=-5", "release 1"}));
}

struct DialCase {
  const char* name;
  bool cyclical;
  bool reverse;
  std::int32_t value;
  Point outer;
};

class DialPointer : public ::testing::TestWithParam<DialCase> {};

// The outer end of the pointer lies on a circle of radius 50 around (58, 58), so 0 points up to
// (58, 8) and a cyclical dial's kControlMax points straight down. Otherwise kControlMax is 144
// degrees clockwise: 58 + 50 sin 144° ≈ 87 across and 58 − 50 cos 144° ≈ 98 down; reverse mirrors
// it to about 28.
TEST_P(DialPointer, PointsUpForZeroAndTurnsClockwise) {
  const DialCase& c = GetParam();
  CDialControlEditor dial;
  std::string text = "!Dial(('DIAL') ('NONE') (";
  if (c.cyclical) text += "cyclical ";
  if (c.reverse) text += "reverse";
  text += "))";
  auto description = ParseViewDescription(text, nullptr);
  ASSERT_TRUE(description);
  DescriptionCursor cursor(*description);
  dial.ReadDescription(cursor);
  const Rect bounds = R(0, 0, 116, 116);  // inset by 8: radius 50 around (58, 58)
  dial.SetBounds(&bounds);
  Point inner, outer;
  dial.GetPointer(c.value, &inner, &outer);
  EXPECT_NEAR(outer.h, c.outer.h, 1);
  EXPECT_NEAR(outer.v, c.outer.v, 1);
}

INSTANTIATE_TEST_SUITE_P(Angles, DialPointer,
                         ::testing::Values(DialCase{"ZeroUp", false, false, 0, P(58, 8)},
                                           DialCase{"CyclicalMaxDown", true, false, kControlMax, P(58, 108)},
                                           // 144 degrees clockwise from up without cyclical.
                                           DialCase{"MaxAt144", false, false, kControlMax, P(87, 98)},
                                           DialCase{"ReverseMaxAt144Left", false, true, kControlMax, P(28, 98)}),
                         [](const auto& info) { return info.param.name; });

// The 16-bit step goes in the upper half and, for a positive step, (2 * step) mod 0x10000 in the
// lower; 270 degrees counts as −90 and gives −20388 with nothing below. When the step equals the
// upper half of the current value, the current value comes back with its low bits intact.
TEST(ControlEditorTest, DialAngleToValue) {
  CDialControlEditor dial;
  // Non-cyclical: 90 degrees are scaled to 112; 112 * 0x10000 / 360 = 20388.
  EXPECT_EQ(dial.ValueFromDegrees(90, 0), 20388 * 0x10000 + (2 * 20388) % 0x10000);
  EXPECT_EQ(dial.ValueFromDegrees(270, 0), -20388 * 0x10000);
  // Beyond 144 degrees the scaled angle clamps at 180: the top value.
  EXPECT_EQ(dial.ValueFromDegrees(170, 0), 0x7FFF * 0x10000 + (2 * 0x7FFF) % 0x10000);
  // The same 16-bit step keeps the current value.
  const std::int32_t current = 20388 * 0x10000 + 77;
  EXPECT_EQ(dial.ValueFromDegrees(90, current), current);
}

// Bound to a five-step control at kControlMax, the text child shows "v100". Up (30) at the last
// step is handled but leaves the value, and down (31) goes to step 3. Of the 35 digits typed, only
// the first 30 reach the parse; 'x' goes unhandled, and Return (13) ends editing and sets the
// parsed value.
TEST(ControlEditorTest, TextEditorArrowsStepAndTypedTextIsParsedFromItsFirst30Characters) {
  PortFixture fixture;
  FakeProcess process;
  process.controls = {{5, kControlMax, 0}};
  CCustomView root;
  const Rect all = R(0, 0, 200, 100);
  root.SetBounds(&all);
  auto* view = new CProcessControlView;
  view->SetID(kGain);
  root.AddSubView(view, false);
  auto* editor = new CTextControlEditor;
  const Rect area = R(10, 10, 90, 30);
  editor->SetBounds(&area);
  editor->SetBoundViewId(kGain);
  editor->SetClickable(true);
  root.AddSubView(editor, false);
  auto* text = new CStaticTextView;
  text->SetID(0x74657874);
  text->SetBounds(&area);
  editor->AddSubView(text, false);
  root.Opened();
  root.SetPort(fixture.port);
  root.Activate();
  process.Bind(view, 1);
  EXPECT_EQ(text->GetText(), "v100");
  fixture.Click(P(50, 20));
  root.MouseDown(&(const EventRecord&)MouseDownAt(P(50, 20)));
  ASSERT_TRUE(editor->IsEditing());
  std::uint8_t handled = 0;
  root.HandleKey(&(const EventRecord&)KeyEvent(30), &handled);  // up at the last step
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(process.controls[0].value, kControlMax);
  root.HandleKey(&(const EventRecord&)KeyEvent(31), &handled);
  EXPECT_EQ(view->GetStep(), 3);
  // 32 '1's and then three '2's: the parse must see thirty '1's, so the cut falls before any '2'.
  for (int i = 0; i < 35; ++i) root.HandleKey(&(const EventRecord&)KeyEvent(i < 32 ? '1' : '2'), &handled);
  root.HandleKey(&(const EventRecord&)KeyEvent('x'), &handled);
  EXPECT_EQ(handled, 0);
  root.HandleKey(&(const EventRecord&)KeyEvent(13), &handled);
  EXPECT_FALSE(editor->IsEditing());
  EXPECT_EQ(process.log.back().substr(0, 6), "set 1=");
  const auto parse = std::find_if(process.log.begin(), process.log.end(),
                                  [](const std::string& s) { return s.rfind("parse ", 0) == 0; });
  ASSERT_NE(parse, process.log.end());
  EXPECT_EQ(*parse, "parse " + std::string(30, '1'));
}

// A text editor without a text child still binds, and ValueChanged is called to show that it
// returns with no text view to write into.
TEST(ControlEditorTest, TextEditorWithoutTextChildStillBinds) {
  EditorTree tree(kGain, new CTextControlEditor);
  EXPECT_NE(tree.editor->BoundView(), nullptr);
  EXPECT_EQ(dynamic_cast<CTextControlEditor*>(tree.editor)->TextView(), nullptr);
  tree.editor->ValueChanged();
}

// The three children each span 30 pixels, so a click at 45 falls in the second: the view goes to
// step 1 and that child is selected and highlighted. The view has four steps, and step 3 has no
// child, so ValueChanged clears both the selection and the highlight.
TEST(ControlEditorTest, RadioGroupSelectsTheChildOfTheStep) {
  PortFixture fixture;
  CControlView* view = new CControlView;
  CCustomView root;
  const Rect all = R(0, 0, 200, 100);
  root.SetBounds(&all);
  view->SetID(kGain);
  view->SetNumSteps(4);
  root.AddSubView(view, false);
  auto* group = new CRadioGroupControlEditor;
  const Rect area = R(0, 0, 90, 30);
  group->SetBounds(&area);
  group->SetBoundViewId(kGain);
  group->SetClickable(true);
  root.AddSubView(group, false);
  CPlugInView* children[3];
  for (int i = 0; i < 3; ++i) children[i] = AddChild(*group, R(i * 30, 0, i * 30 + 30, 30), nullptr, "", false);
  root.Opened();
  root.SetPort(fixture.port);
  fixture.Click(P(45, 10));
  root.MouseDown(&(const EventRecord&)MouseDownAt(P(45, 10)));
  EXPECT_EQ(view->GetStep(), 1);
  EXPECT_EQ(group->Selected(), children[1]);
  EXPECT_TRUE(children[1]->IsHighlighted());
  view->SetStep(3);  // fewer children than steps: nothing selected
  group->ValueChanged();
  EXPECT_EQ(group->Selected(), nullptr);
  EXPECT_FALSE(children[1]->IsHighlighted());
}

}  // namespace
