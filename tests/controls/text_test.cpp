// Text controls: the label, the value entry field's commit paths and its guards (printable, bounded
// text; a re-opened entry commits the pending one; the field is on its page at most once), and the
// converters the value displays use.
#include "editor/controls/text.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "editor/controls/knobs.h"
#include "effect/value_text.h"
#include "tests/controls/controls_fixture.h"

namespace {

using controlstest::ControlsTest;
using Applied = controlstest::FakeEditor::Applied;

// The label draws a single text record with no background, and reads its text from the caller's
// buffer each time it draws.
TEST_F(ControlsTest, LabelDrawsTheCallersTextInBlackFromTheLeft) {
  char text[] = "Attack";
  auto* label = add(new CLabel2(CRect(20, 20, 120, 32), text));
  log.clear();
  frame->idle();
  const auto records = log.of(label);
  ASSERT_EQ(records.size(), 1u) << "text only, no background";
  EXPECT_EQ(records[0].kind, kit::DrawRecord::Kind::Text);
  EXPECT_EQ(records[0].text, "Attack");
  // Scans columns left to right for the first black pixel; it must fall within two pixels of the
  // rect's left edge.
  int firstInk = -1;
  for (int x = 20; x < 120 && firstInk < 0; ++x)
    for (int y = 20; y < 32; ++y)
      if (pixel(x, y) == kBlackCColor) firstInk = x;
  EXPECT_GE(firstInk, 20);
  EXPECT_LE(firstInk, 22) << "left-aligned";

  // The label reads the caller's buffer on every draw.
  std::strcpy(text, "Decay");
  log.clear();
  label->invalid();
  frame->idle();
  ASSERT_EQ(log.of(label).size(), 1u);
  EXPECT_EQ(log.of(label)[0].text, "Decay");
}

// Each converter writes a terminated string from the start of the buffer: for NaN it is empty, and
// for 0.5 none of the '#' fill shows before the terminator.
TEST(ValueDisplayConverters, StartFromAnEmptyText) {
  using Convert = void (*)(float, char*) noexcept;
  const Convert converters[] = {percentStringConvert,    dBStringConvert,      dBFSStringConvert, intStringConvert,
                                multiplierStringConvert, samplesStringConvert, msStringConvert};
  for (const Convert convert : converters) {
    std::array<char, 64> text;
    text.fill('#');
    convert(std::nanf(""), text.data());
    EXPECT_STREQ(text.data(), "") << "nothing left of what the buffer held";
    text.fill('#');
    convert(0.5f, text.data());
    EXPECT_EQ(std::string(text.data()).find('#'), std::string::npos) << text.data();
  }
}

// Fixture with one value entry field, tag 58, whose editor and listener are the same fake editor;
// the test holds one reference to it.
class ValueEntryTest : public ControlsTest {
 protected:
  static constexpr CRect kEntryRect{151, 281, 207, 298};

  ValueEntryTest() : entry(owned(new CMyTextEdit(kEntryRect, &editor, &editor, 58))) {
    // As the product editor does: the entry leaves the page once its text is applied.
    editor.onApply = [this](std::int32_t) { entry->closeEntry(); };
  }
  // The callback captures this, so it is cleared when the fixture goes, leaving the editor no
  // pointer into a destroyed fixture.
  ~ValueEntryTest() override { editor.onApply = nullptr; }

  // Counts how many of the frame's views are this entry; the tests require 0 or 1.
  int timesOnPage() const {
    int count = 0;
    for (std::int32_t i = 0; i < frame->getNbViews(); ++i) count += frame->getView(i) == entry.get() ? 1 : 0;
    return count;
  }

  // The editor's reference and, while the entry is open, the page's.
  SharedPointer<CMyTextEdit> entry;
};

// Return commits "12.5" with the typed "0"; a click elsewhere commits the second entry's "4",
// typed after backspace removed its "3". Afterwards the entry has no tag, is off the page, holds
// only the test's reference, and every begin the editor saw has its end.
TEST_F(ValueEntryTest, ReturnOrAClickElsewhereHandsTheTextToTheEditor) {
  entry->openEntry(*frame, 7, "12.5");
  EXPECT_EQ(timesOnPage(), 1);
  EXPECT_EQ(frame->getFocusView(), entry.get());
  EXPECT_TRUE(entry->isEditingText());
  EXPECT_EQ(entry->getEditedTag(), 7);
  window->typeText("0");
  EXPECT_EQ(window->pressKey(VKEY_RETURN), kKeyHandled);

  entry->openEntry(*frame, 8, "3");
  window->pressKey(VKEY_BACK);
  window->typeText("4");
  window->click(CPoint(10, 10));

  EXPECT_EQ(editor.applied, (std::vector<Applied>{{7, "12.50"}, {8, "4"}}));
  EXPECT_EQ(entry->getEditedTag(), -1);
  EXPECT_EQ(timesOnPage(), 0);
  EXPECT_EQ(entry->getNbReference(), 1) << "the page's reference went with it";
  EXPECT_EQ(editor.begins, editor.ends);
}

// Escape reports the text the entry opened with, dropping the typed "99", and still closes the
// entry.
TEST_F(ValueEntryTest, EscapeReportsTheTextTheEntryOpenedWith) {
  entry->openEntry(*frame, 7, "3.0");
  window->typeText("99");
  window->pressKey(VKEY_ESCAPE);
  EXPECT_EQ(editor.applied, (std::vector<Applied>{{7, "3.0"}}));
  EXPECT_EQ(timesOnPage(), 0);
}

// Losing focus with no entry opened still reports the text, under tag -1; an entry built without a
// listener reports nothing.
TEST_F(ValueEntryTest, ClosingWithoutAnOpenEntryReportsMinusOne) {
  entry->setText("1.5");
  entry->looseFocus();
  EXPECT_EQ(editor.applied, (std::vector<Applied>{{-1, "1.5"}}));

  const auto silent = owned(new CMyTextEdit(kEntryRect, &editor, nullptr, 58, "2"));
  silent->beginEditForTag(3);
  silent->looseFocus();
  EXPECT_EQ(editor.applied.size(), 1u) << "without a listener the editor is not told";
}

// Tab, codes 0x7f and above, and -1 are refused; only printable ASCII is typed. Seventy more
// eights fill the field to 63 characters, "7" and 62 eights; keys beyond that are taken but
// dropped, so they reach no other view.
TEST_F(ValueEntryTest, OnlyPrintableAsciiIsTypedAndAtMost63Characters) {
  entry->openEntry(*frame, 7, "");
  const struct {
    std::int32_t character;
    std::int32_t result;
  } refused[] = {{'\t', kKeyNotHandled},   {0x7f, kKeyNotHandled}, {0xe9, kKeyNotHandled},
                 {0x20ac, kKeyNotHandled}, {-1, kKeyNotHandled},   {'7', kKeyHandled}};
  for (const auto& key : refused)
    EXPECT_EQ(window->keyDown(VstKeyCode{key.character, 0, 0}), key.result) << key.character;
  EXPECT_EQ(entry->getTypedText(), "7");

  window->typeText(std::string(70, '8'));
  EXPECT_EQ(entry->getTypedText(), std::string("7").append(62, '8'));
  EXPECT_EQ(window->keyDown(VstKeyCode{'9', 0, 0}), kKeyHandled) << "dropped, not passed on";
  EXPECT_EQ(window->pressKey(VKEY_SPACE), kKeyHandled);
  EXPECT_EQ(entry->getTypedText().size(), CMyTextEdit::kMaxEntryLength);
  window->pressKey(VKEY_BACK);
  window->typeText("x");
  EXPECT_EQ(entry->getTypedText().back(), 'x') << "room again after deleting";

  window->pressKey(VKEY_RETURN);
  ASSERT_EQ(editor.applied.size(), 1u);
  EXPECT_EQ(editor.applied[0].text.size(), 63u);
}

// Control characters and non-ASCII bytes are dropped before the cut, so the 85-character text
// becomes "12" and 61 threes, 63 in all.
TEST_F(ValueEntryTest, TextSetByTheProgramIsCleanedAndCut) {
  const std::string longText = std::string("1\n2\x01").append(80, '3').append("\xc3\xa9");
  entry->setText(longText.c_str());
  EXPECT_EQ(std::string(entry->getText()), std::string("12").append(61, '3'));
  // The literal is split so that \x7f does not take the following 6 as another hex digit; the
  // constructor cleans its text the same way, giving "-6.5".
  const auto fresh = owned(new CMyTextEdit(kEntryRect, &editor, &editor, 58,
                                           "-\x7f"
                                           "6.5\r"));
  EXPECT_STREQ(fresh->getText(), "-6.5");
}

// Opening tag 9 while tag 4 is open first commits "1.05", then switches to the new tag and text,
// keeping the focus and a single place on the page.
TEST_F(ValueEntryTest, OpeningAnotherEntryCommitsTheOpenOneFirst) {
  entry->openEntry(*frame, 4, "1.0");
  window->typeText("5");
  entry->openEntry(*frame, 9, "2.0");
  EXPECT_EQ(editor.applied, (std::vector<Applied>{{4, "1.05"}}));
  EXPECT_EQ(entry->getEditedTag(), 9);
  EXPECT_EQ(entry->getTypedText(), "2.0");
  EXPECT_EQ(frame->getFocusView(), entry.get());
  EXPECT_EQ(timesOnPage(), 1);

  window->pressKey(VKEY_RETURN);
  EXPECT_EQ(editor.applied.back(), (Applied{9, "2.0"}));
  // Once closed, only the test's reference is left.
  EXPECT_EQ(entry->getNbReference(), 1);
  EXPECT_EQ(editor.begins, editor.ends);
}

// With an editor that never closes the field, reopening reuses the view already on the page: no
// second view, no extra reference. Each reopening commits the pending entry, so "1" and "2" are
// reported and "3" stays pending.
TEST_F(ValueEntryTest, AnEntryThatStaysOnItsPageIsNeverAddedTwice) {
  editor.onApply = nullptr;  // an editor that leaves the field where it is
  const std::int32_t views = frame->getNbViews();
  entry->openEntry(*frame, 4, "1");
  const std::int32_t references = entry->getNbReference();
  entry->openEntry(*frame, 9, "2");
  entry->openEntry(*frame, 9, "3");
  EXPECT_EQ(frame->getNbViews(), views + 1);
  EXPECT_EQ(timesOnPage(), 1);
  EXPECT_EQ(entry->getNbReference(), references) << "no reference taken per opening";
  EXPECT_EQ(editor.applied, (std::vector<Applied>{{4, "1"}, {9, "2"}}));
  entry->closeEntry();
  EXPECT_EQ(entry->getNbReference(), 1);
}

// beginEditForTag does what reopening does: it commits "12" for tag 4 and keeps the entry open and
// focused, now on tag 9.
TEST_F(ValueEntryTest, BeginEditForTagWhileOpenCommitsTheOpenEntry) {
  editor.onApply = nullptr;
  entry->openEntry(*frame, 4, "1");
  window->typeText("2");
  entry->beginEditForTag(9);
  EXPECT_EQ(editor.applied, (std::vector<Applied>{{4, "12"}}));
  EXPECT_EQ(entry->getEditedTag(), 9);
  EXPECT_TRUE(entry->isEditingText());
  EXPECT_EQ(frame->getFocusView(), entry.get());
}

// A double click on the knob, tag 5, makes the editor open the entry, and the knob's handling of
// the click must leave the focus there. Backspace removes the last 0 of "0.50" and the 7 takes its
// place, so "0.57" is committed.
TEST_F(ValueEntryTest, DoubleClickOnAKnobOpensTheEntryForItsParameter) {
  auto* knob = add(new CAnimKnob2(CRect(20, 20, 80, 80), &editor, 5, 101, 60, nullptr, CPoint()));
  editor.onOpen = [this](std::int32_t tag) { entry->openEntry(*frame, tag, "0.50"); };
  window->mouseDown(CPoint(50, 50), kLButton | kDoubleClick);
  window->mouseUp(CPoint(50, 50), kLButton | kDoubleClick);
  EXPECT_EQ(entry->getEditedTag(), knob->getTag());
  EXPECT_EQ(frame->getFocusView(), entry.get()) << "the knob's click must not take the focus back";
  window->pressKey(VKEY_BACK);
  window->typeText("7");
  window->pressKey(VKEY_RETURN);
  EXPECT_EQ(editor.applied, (std::vector<Applied>{{5, "0.57"}}));
  // The callback captures this, so it is cleared before the test ends.
  editor.onOpen = nullptr;
}

}  // namespace
