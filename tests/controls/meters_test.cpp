// The display controls: needle frames on both faces, the over LED's fade and hold, the readout's
// glyphs, and what clicking them does.
#include "editor/controls/meters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "editor/controls/buttons.h"
#include "tests/controls/controls_fixture.h"

namespace {

using controlstest::ControlsTest;
using controlstest::frameColor;

// Bitmap ids of the two faces; each draw record carries the id of the bitmap it used, which is how
// the tests tell which face a redraw took.
constexpr std::int32_t kFirstFace = 19003;
constexpr std::int32_t kSecondFace = 19004;

// Fixture with one movie meter, tag 40, at (40,50)-(60,60), whose two faces are strips of 101
// cells, each 20 wide and 10 high, so frame n starts at source y n times 10.
class MeterTest : public ControlsTest {
 protected:
  // The bitmaps are declared before the meter, and members are initialised in declaration order,
  // so both faces exist when the meter's constructor takes their pointers.
  MeterTest()
      : first(bitmap(kFirstFace, controlstest::strip(20, 10, 101))),
        second(bitmap(kSecondFace, controlstest::strip(20, 10, 101))),
        meter(
            add(new CMovieMeter(CRect(40, 50, 60, 60), &editor, 40, 101, 10, first.get(), second.get(), CPoint(), 0))) {
  }

  SharedPointer<CBitmap> first;
  SharedPointer<CBitmap> second;
  CMovieMeter* meter;
};

// Each row sets the face flag, then a value, and expects one draw from the face picked by flag ==
// 0, at the listed frame. The two curves differ in between (0.5 gives frame 29 on the first face,
// 43 on the second) but meet at 0 and 1.0, and values past the top, like 3.0, pin to the last
// frame, 100.
TEST_F(MeterTest, NeedleFrameFollowsTheCurveOfTheFaceShown) {
  const struct {
    float value;
    std::int32_t flag;
    int frame;
  } cases[] = {
      {0.0f, 0, 2},   {0.5f, 0, 29}, {0.5f, 1, 43}, {1.0f, 0, 63},  {1.0f, 1, 63},  {1.44f, 0, 97},
      {1.44f, 1, 79}, {-0.3f, 0, 2}, {-0.3f, 1, 2}, {3.0f, 0, 100}, {3.0f, 1, 100}, {0.0f, -1, 2},
  };
  for (const auto& c : cases) {
    meter->setScaleFlag(c.flag);
    meter->setValueUnbounded(c.value);
    const auto records = redraw(meter);
    ASSERT_EQ(records.size(), 1u) << c.value;
    EXPECT_EQ(records[0].bitmapId, c.flag == 0 ? kFirstFace : kSecondFace) << c.value << " flag " << c.flag;
    // Frame 29, for 0.5 on the first face, means source (0, 290).
    EXPECT_EQ(records[0].source, CPoint(0, c.frame * 10)) << c.value << " flag " << c.flag;
    // The strips give each cell its own colour, so the screen pixel inside the meter confirms the
    // right cell reached the window, not only the draw log.
    EXPECT_EQ(pixel(45, 55), frameColor(c.frame));
    if (c.value < 0) {
      EXPECT_EQ(meter->getValue(), 0.0f) << "a negative value is drawn as, and becomes, 0";
    }
  }
}

// A left click inside the meter flips its face flag and sends the new flag to the listener as the
// value, under the meter's tag.
TEST_F(MeterTest, ClickSwapsFaceAndCurveAndTellsTheListener) {
  EXPECT_EQ(window->click(CPoint(50, 55)), kMouseEventHandled);
  EXPECT_EQ(meter->getScaleFlag(), 1);
  meter->setValueUnbounded(0.5f);
  EXPECT_EQ(redraw(meter).at(0).bitmapId, kSecondFace);
  // 43 cells of height 10 give 430, the same frame the curve test expects for 0.5 with flag 1.
  EXPECT_EQ(redraw(meter).at(0).source, CPoint(0, 430)) << "and the square-root curve";

  window->click(CPoint(50, 55));
  EXPECT_EQ(meter->getScaleFlag(), 0);
  meter->setScaleFlag(-1);
  window->click(CPoint(50, 55));
  // Starting from -1, one click gives 1, just as a click from 0 does.
  EXPECT_EQ(meter->getScaleFlag(), 1) << "a negative flag counts as the first face";

  ASSERT_EQ(editor.changes.size(), 3u);
  // Three left clicks, three reported values: 0 to 1, 1 to 0, -1 to 1.
  EXPECT_EQ(editor.values(), (std::vector<float>{1.0f, 0.0f, 1.0f}));
  EXPECT_EQ(editor.changes[0].tag, 40);

  // The right button is refused and leaves both the flag and the listener's log as they were.
  EXPECT_EQ(window->click(CPoint(50, 55), kRButton), kMouseEventNotHandled);
  EXPECT_EQ(meter->getScaleFlag(), 1);
  EXPECT_EQ(editor.changes.size(), 3u);
}

// The copy takes its own reference to the second face: the count rises by one while the copy lives
// and falls back when it is released at the closing brace.
TEST_F(MeterTest, CopyHoldsItsOwnReferenceToTheSecondFace) {
  const int references = second->getNbReference();
  {
    const auto copy = owned(meter->newCopy());
    EXPECT_TRUE(copy->isTypeOf("CMovieMeter"));
    EXPECT_EQ(static_cast<CMovieMeter*>(copy.get())->getSecondFace(), second.get());
    EXPECT_EQ(second->getNbReference(), references + 1);
  }
  EXPECT_EQ(second->getNbReference(), references);
}

// Fixture with one LED, tag 41, over a strip of six 21 by 21 cells, frame 0 at the top and frame 5
// at the bottom.
class LedTest : public ControlsTest {
 protected:
  LedTest()
      : strip(bitmap(19026, controlstest::strip(21, 21, 6))),
        led(add(new CMovieLED(CRect(300, 10, 321, 31), &editor, 41, 6, 21, strip.get(), CPoint()))) {
    idleRecords(led);
  }

  // The frame of the LED's next redraw, after the editor's idle has fed it `value`.
  int nextFrame(float value) {
    led->setValue(value);
    const auto records = redraw(led);
    EXPECT_EQ(records.size(), 1u);
    // The frame index is the source y over the cell height; -1 marks a redraw that drew nothing,
    // which the size check above already reports.
    return records.empty() ? -1 : static_cast<int>(records.back().source.y) / 21;
  }

  SharedPointer<CBitmap> strip;
  CMovieLED* led;
};

// An over shows the last frame, 5; each quiet update then drops one frame, 4, 3, 2, and from 2 it
// holds.
TEST_F(LedTest, AnOverFadesAndThenHoldsADimFrame) {
  std::vector<int> frames{nextFrame(1.0f)};
  for (int i = 0; i < 6; ++i) frames.push_back(nextFrame(0.0f));
  EXPECT_EQ(frames, (std::vector<int>{5, 4, 3, 2, 2, 2, 2}));
  EXPECT_EQ(pixel(310, 20), frameColor(2));
}

// A left click, and later reset(), skip the fade: the next quiet update already shows frame 0.
TEST_F(LedTest, ClickOrResetClearsTheHeldOverAtOnce) {
  nextFrame(1.0f);
  EXPECT_EQ(window->click(CPoint(310, 20)), kMouseEventHandled);
  EXPECT_EQ(nextFrame(0.0f), 0);
  EXPECT_TRUE(editor.changes.empty()) << "clearing is not a change the editor hears of";

  EXPECT_EQ(nextFrame(1.0f), 5) << "a new over relights it";
  led->reset();
  EXPECT_EQ(nextFrame(0.0f), 0);
  // A second quiet update stays at 0; the cleared LED does not return to the held frame.
  EXPECT_EQ(nextFrame(0.0f), 0);

  nextFrame(1.0f);
  EXPECT_EQ(window->click(CPoint(310, 20), kRButton), kMouseEventNotHandled);
  // A right click is refused, so the fade goes on from 5 to 4.
  EXPECT_EQ(nextFrame(0.0f), 4) << "a right click leaves it fading";
}

// An unbounded level of 1.5 lands on frame 5, the strip's last, at source y 5 times 21 = 105.
TEST_F(LedTest, LevelAboveOneShowsTheLastFrame) {
  led->setValueUnbounded(1.5f);
  const auto records = idleRecords(led);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].source, CPoint(0, 5 * 21));
}

// Glyph names as the strip stacks them; "_" is the blank cell.
std::vector<std::int32_t> glyphsOf(const std::string& text) {
  // A word's glyph is its index here: "+ 1 . 0 0 dB" becomes 12 1 10 0 0 15, and the blank "_" is
  // 17. A word not in the list maps to 18, one past the end.
  static const std::string names[] = {"0", "1", "2", "3", "4", "5", "6",  "7",  "8",
                                      "9", ".", "k", "+", "-", "%", "dB", "Hz", "_"};
  std::vector<std::int32_t> glyphs;
  std::istringstream words(text);
  for (std::string word; words >> word;)
    glyphs.push_back(static_cast<std::int32_t>(std::find(std::begin(names), std::end(names), word) - names));
  return glyphs;
}

// Fixture whose counters draw from a strip of 18 glyph cells, 9 wide and 17 high; kX0 and kY0 are
// the first cell's position in frame coordinates, passed to the counter apart from its rect.
class CounterTest : public ControlsTest {
 protected:
  static constexpr int kX0 = 151;
  static constexpr int kY0 = 281;

  CounterTest() : glyphStrip(bitmap(19021, controlstest::strip(9, 17, 18))) {}

  // Builds a counter, tag 42, and adds it to the given container, or to the frame when none is
  // given.
  CCounter* make(float value, std::int32_t mode, CViewContainer* parent = nullptr, CRect rect = {151, 281, 205, 298}) {
    auto* counter = new CCounter(rect, &editor, 42, value, mode, kX0, kY0, 9, 17, glyphStrip.get());
    (parent ? parent : frame.get())->addView(counter);
    return counter;
  }

  // The glyph drawn in each cell, checking that cell i lies at (x0 + 9 i, y0) in the frame.
  std::vector<std::int32_t> shown(CCounter* counter) {
    std::vector<std::int32_t> glyphs;
    const auto records = redraw(counter);
    for (std::size_t i = 0; i < records.size(); ++i) {
      // Each cell sits 9 pixels right of the one before: cell 2 spans x 169 to 178.
      EXPECT_EQ(records[i].destination, CRect(kX0 + 9.0 * i, kY0, kX0 + 9.0 * (i + 1), kY0 + 17)) << i;
      glyphs.push_back(static_cast<std::int32_t>(records[i].source.y) / 17);
    }
    return glyphs;
  }

  SharedPointer<CBitmap> glyphStrip;
};

// Each row sets value and mode together and expects six cells. Mode 1 shows a sign and dB, one
// decimal from 10 up; mode 2 shows Hz, with 99.96 rounding up to 100.0 and 999.95 switching to "1
// k 0 0"; mode 3 shows percent; mode 4 plain numbers without a sign; mode 0 blanks every cell;
// mode 9 draws as mode 4; NaN in mode 1 leaves only the point and the unit.
TEST_F(CounterTest, GlyphsFollowTheRulesOfEachMode) {
  const struct {
    std::int32_t mode;
    float value;
    const char* glyphs;
  } cases[] = {
      {1, 0.0f, "_ 0 . 0 0 dB"},    {1, 3.2f, "+ 3 . 2 0 dB"},    {1, -0.5f, "- 0 . 5 0 dB"},
      {1, -12.5f, "- 1 2 . 5 dB"},  {1, 12.96f, "+ 1 2 . 9 dB"},  {1, 123.4f, "+ _ 3 . 4 dB"},
      {2, 25.0f, "_ 2 5 . 0 Hz"},   {2, 99.96f, "1 0 0 . 0 Hz"},  {2, 999.94f, "9 9 9 . 9 Hz"},
      {2, 999.95f, "_ 1 k 0 0 Hz"}, {2, 1049.0f, "_ 1 k 0 5 Hz"}, {2, 16000.0f, "1 6 k 0 0 Hz"},
      {3, 7.25f, "_ _ 7 . 3 %"},    {3, 100.0f, "1 0 0 . 0 %"},   {3, 1000.0f, "_ _ 0 . 0 %"},
      {4, 1.25f, "_ _ 1 . 2 5"},    {4, 123.456f, "1 2 3 . 4 6"}, {4, 1234.5f, "2 3 4 . 5 0"},
      {4, -1.5f, "_ _ 1 . 5 0"},    {0, 12.0f, "_ _ _ _ _ _"},    {0, -3.0f, "_ _ _ _ _ _"},
      {9, 1.25f, "_ _ 1 . 2 5"},    {2, 0.5f, "_ _ 0 . 5 Hz"},    {1, std::nanf(""), "_ _ . _ _ dB"},
  };
  CCounter* counter = make(0.0f, 0);
  for (const auto& c : cases) {
    counter->setValue(c.value, c.mode);
    EXPECT_EQ(shown(counter), glyphsOf(c.glyphs)) << "mode " << c.mode << " value " << c.value;
  }
}

// A counter made with 15.32 holds kGlyphBlank in every cell before drawing, shows +1.00 dB on its
// first draw, and only the explicit update brings +15.3 dB.
TEST_F(CounterTest, ConstructedValueIsLimitedUntilTheFirstReadoutUpdate) {
  CCounter* counter = make(15.32f, 1);
  for (const std::int32_t glyph : counter->getGlyphs()) EXPECT_EQ(glyph, kGlyphBlank) << "blank before drawing";
  EXPECT_EQ(shown(counter), glyphsOf("+ 1 . 0 0 dB"));
  counter->setValue(15.32f, 1);
  EXPECT_EQ(shown(counter), glyphsOf("+ 1 5 . 3 dB"));
  counter->setValue(0.0f, 0);
  EXPECT_EQ(shown(counter), glyphsOf("_ _ _ _ _ _"));
}

// The page sits at (100,200), so the counter's rect (51,81)-(105,98) inside it covers
// (151,281)-(205,298) in the frame, and the cells must still land at kX0, kY0.
TEST_F(CounterTest, CellsArePlacedInFrameCoordinatesInsideAPage) {
  auto* page = new CViewContainer(CRect(100, 200, 400, 300));
  frame->addView(page);
  CCounter* counter = make(0.0f, 4, page, CRect(51, 81, 105, 98));
  counter->setValue(7.5f, 4);
  EXPECT_EQ(shown(counter), glyphsOf("_ _ 7 . 5 0"));
  // The pixel near the middle of cell 2, which holds the 7, must show frame 7's colour.
  EXPECT_EQ(pixel(kX0 + 2 * 9 + 4, kY0 + 8), frameColor(7));
}

// Each of the five control types must answer to its own name and to CControl but not to an
// unrelated name, and its copy must keep type, tag and background.
TEST_F(ControlsTest, DisplayAndClickControlsNameThemselvesAndCopy) {
  const auto strip = bitmap(19026, controlstest::strip(21, 21, 6));
  const struct {
    SharedPointer<CControl> control;
    const char* name;
  } cases[] = {
      {owned<CControl>(new CMovieMeter(CRect(0, 0, 10, 10), &editor, 1, 6, 21, strip.get(), nullptr, CPoint(), 0)),
       "CMovieMeter"},
      {owned<CControl>(new CMovieLED(CRect(0, 0, 10, 10), &editor, 2, 6, 21, strip.get(), CPoint())), "CMovieLED"},
      {owned<CControl>(new CCounter(CRect(0, 0, 10, 10), &editor, 3, 0.5f, 4, 0, 0, 9, 17, strip.get())), "CCounter"},
      {owned<CControl>(new CViewContainerSwitch(CRect(0, 0, 10, 10), &editor, 4)), "CViewContainerSwitch"},
      {owned<CControl>(new CClickRect(CRect(0, 0, 10, 10), &editor, 5)), "CClickRect"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(c.control->isTypeOf(c.name));
    EXPECT_TRUE(c.control->isTypeOf("CControl")) << c.name;
    EXPECT_FALSE(c.control->isTypeOf("CKnob")) << c.name;
    const auto copy = owned(c.control->newCopy());
    EXPECT_TRUE(copy->isTypeOf(c.name));
    EXPECT_EQ(static_cast<CControl*>(copy.get())->getTag(), c.control->getTag()) << c.name;
    EXPECT_EQ(copy->getBackground(), c.control->getBackground()) << c.name;
  }
  const auto counterCopy = owned(cases[2].control->newCopy());
  // The counter's copy also keeps its display mode, 4.
  EXPECT_EQ(static_cast<CCounter*>(counterCopy.get())->getMode(), 4);
}

}  // namespace
