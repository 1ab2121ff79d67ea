// The kit's text field: typing, committing, cancelling, and focus changes that remove the field.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "platform/kit/kit.h"
#include "tests/kit/kit_fixture.h"

namespace {

using kittest::FrameTest;
using kittest::RecordingListener;

// Sets a caller's flag when destroyed, so a test can tell whether removing the field from its
// container released it.
class CountedTextEdit : public CTextEdit {
 public:
  CountedTextEdit(const CRect& size, CControlListener* listener, bool& destroyed)
      : CTextEdit(size, listener, 58, "start"), destroyed(destroyed) {}
  ~CountedTextEdit() override { destroyed = true; }

 private:
  bool& destroyed;
};

class TextEditTest : public FrameTest {
 protected:
  // The field covers (10, 10, 110, 30) in frame coordinates, starts with "start" and reports to
  // the fixture's listener under tag 58.
  TextEditTest() : field(add(new CTextEdit(CRect(10, 10, 110, 30), &listener, 58, "start"))) {}

  CTextEdit* field;
};

TEST_F(TextEditTest, TypingEditsAtTheCaretAndReturnCommits) {
  window->click(CPoint(50, 20));
  ASSERT_TRUE(field->isEditingText());
  EXPECT_EQ(frame->getFocusView(), field);
  // A click opens editing with the caret after the last of the five bytes of "start".
  EXPECT_EQ(field->getCaretPosition(), 5u);

  window->pressKey(VKEY_END);
  window->typeText("ab");
  window->pressKey(VKEY_BACK);
  window->pressKey(VKEY_LEFT);
  window->typeText("X");
  window->pressKey(VKEY_HOME);
  window->pressKey(VKEY_DELETE);
  window->typeText("<");
  // Trace: End keeps the caret at 5, "ab" gives "startab" (caret 7), Back removes b, Left moves to
  // 5, "X" gives "startXa", Home goes to 0, Delete removes s, and "<" goes in at the front.
  EXPECT_EQ(field->getTypedText(), "<tartXa");
  EXPECT_STREQ(field->getText(), "start") << "nothing committed while typing";

  EXPECT_EQ(window->pressKey(VKEY_RETURN), kKeyHandled);
  EXPECT_FALSE(field->isEditingText());
  EXPECT_STREQ(field->getText(), "<tartXa");
  // Return both commits and gives up the focus, closing the one begin/end edit pair around the
  // session.
  EXPECT_EQ(frame->getFocusView(), nullptr);
  EXPECT_EQ(listener.values.size(), 1u);
  EXPECT_EQ(listener.begins, 1);
  EXPECT_EQ(listener.ends, 1);
}

TEST_F(TextEditTest, EscapeCancelsAndAnUnchangedCommitTellsNobody) {
  window->click(CPoint(50, 20));
  window->typeText("zz");
  // Escape drops the typed "zz" and gives up the focus without committing.
  window->pressKey(VKEY_ESCAPE);
  EXPECT_STREQ(field->getText(), "start");
  EXPECT_EQ(frame->getFocusView(), nullptr);

  window->click(CPoint(50, 20));
  // Committing text equal to what the field already holds sends no value change, though begin and
  // end edit still pair up.
  window->pressKey(VKEY_ENTER);
  EXPECT_TRUE(listener.values.empty());
  EXPECT_EQ(listener.begins, listener.ends);
}

TEST_F(TextEditTest, LosingTheFocusCommits) {
  window->click(CPoint(50, 20));
  window->typeText("!");
  // (150, 80) is outside the field, so the click moves the focus away, and that commits the typed
  // text.
  window->click(CPoint(150, 80));
  EXPECT_STREQ(field->getText(), "start!");
  EXPECT_EQ(listener.values.size(), 1u);
  EXPECT_EQ(frame->getFocusView(), nullptr);

  // Opened from code, as a value entry is: focus first, then the field's own takeFocus.
  field->setText("");
  // Begin edit is sent here by hand; after the commit on focus loss the begin and end counts must
  // still balance.
  field->beginEdit();
  frame->setFocusView(field);
  field->takeFocus();
  window->typeText("12.5");
  frame->setFocusView(nullptr);
  EXPECT_STREQ(field->getText(), "12.5");
  EXPECT_EQ(listener.begins, listener.ends);
}

TEST_F(TextEditTest, AFieldRemovedWhileLosingTheFocusIsReleasedSafely) {
  // The page at y 40 puts the counted field at (10, 50, 110, 70) in frame coordinates, below the
  // fixture's field.
  auto* page = add(new CViewContainer(CRect(0, 40, 200, 100)));
  bool destroyed = false;
  RecordingListener remover;
  auto* entry = add(new CountedTextEdit(CRect(10, 10, 110, 30), &remover, destroyed), page);
  std::string committed;
  // The listener removes the field from its page inside its own value change, while the focus is
  // still moving away from it.
  remover.onChange = [&](CControl* control) {
    committed = static_cast<CTextEdit*>(control)->getText();
    page->removeView(control);
  };

  window->click(CPoint(50, 60));
  window->typeText("7");
  // Clicking the other field takes the focus from the entry, which commits "start7"; the removal
  // in the callback then destroys the entry.
  window->click(CPoint(50, 20));  // into the other field
  EXPECT_EQ(committed, "start7");
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(page->getNbViews(), 0);
  EXPECT_EQ(frame->getFocusView(), field) << "the focus went on to the field clicked";
  EXPECT_TRUE(field->isEditingText());
  (void)entry;
  // An idle pass after the removal must run without touching the released field.
  frame->idle();
}

TEST_F(TextEditTest, DrawsTheFieldWithCaretWhileEditing) {
  field->setBackColor(MakeCColor(236, 237, 220));
  field->setFrameColor(MakeCColor(36, 36, 32));
  field->setFontColor(kBlackCColor);
  frame->idle();
  window->click(CPoint(50, 20));
  log.clear();
  frame->idle();
  const auto drawn = log.of(field);
  ASSERT_FALSE(drawn.empty());
  EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [](const auto& r) { return r.text == "start"; }));
  EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(),
                          [](const auto& r) { return r.kind == kit::DrawRecord::Kind::Line; }))
      << "the caret";
  // (12, 12) lies inside the field and shows the back colour, while (10, 10) is its top-left
  // corner, where the frame colour is drawn.
  EXPECT_EQ(pixel(12, 12), MakeCColor(236, 237, 220));
  EXPECT_EQ(pixel(10, 10), MakeCColor(36, 36, 32));
}

TEST_F(TextEditTest, TextIsLimitedAndCopiedOut) {
  field->setText(std::string(300, 'x').c_str());
  // 300 characters are cut to kMaxLength bytes.
  EXPECT_EQ(std::string(field->getText()).size(), CTextEdit::kMaxLength);
  char buffer[kParamDisplayTextSize];
  field->setText("name");
  field->getText(buffer);
  EXPECT_STREQ(buffer, "name");
  // A null text is stored as empty.
  field->setText(nullptr);
  EXPECT_STREQ(field->getText(), "");
}

// Characters beyond ASCII are typed as UTF-8, and every edit and caret step takes whole characters
// ("é" is C3 A9, "€" is E2 82 AC, "𝄞" is F0 9D 84 9E).
TEST_F(TextEditTest, EditsWholeUtf8Characters) {
  // Each step applies its keys, then checks the whole typed text and the caret, which counts
  // bytes, not characters.
  struct Step {
    const char* label;
    std::function<void(kit::HeadlessWindow&)> keys;
    std::string typed;
    std::size_t caret;
  };
  // Left skips the four bytes of the clef (9 to 5), Back removes the three-byte euro before the
  // caret (5 to 2), Delete removes the clef after it, and the control character is ignored.
  const Step steps[] = {
      {"typed", [](auto& w) { w.typeText("\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E"); },
       "\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E", 9},
      {"left over a four-byte character", [](auto& w) { w.pressKey(VKEY_LEFT); },
       "\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E", 5},
      {"backspace", [](auto& w) { w.pressKey(VKEY_BACK); }, "\xC3\xA9\xF0\x9D\x84\x9E", 2},
      {"delete", [](auto& w) { w.pressKey(VKEY_DELETE); }, "\xC3\xA9", 2},
      {"left, then right", [](auto& w) { w.pressKey(VKEY_LEFT); w.pressKey(VKEY_RIGHT); }, "\xC3\xA9", 2},
      {"a control character is refused", [](auto& w) { w.keyDown(VstKeyCode{0x85, 0, 0}); }, "\xC3\xA9", 2},
  };
  // Emptied first, so the steps start from a blank field with the caret at 0.
  field->setText("");
  window->click(CPoint(50, 20));
  ASSERT_TRUE(field->isEditingText());
  for (const Step& step : steps) {
    SCOPED_TRACE(step.label);
    step.keys(*window);
    EXPECT_EQ(field->getTypedText(), step.typed);
    EXPECT_EQ(field->getCaretPosition(), step.caret);
  }
  window->pressKey(VKEY_RETURN);
  // The commit stores exactly the bytes left in the typed text.
  EXPECT_STREQ(field->getText(), "\xC3\xA9");
}

// With an odd limit L the prefix "xx" puts every two-byte character at an even offset, so byte L−1
// starts one; the cut drops that character and keeps L−1 bytes. An even limit uses one "x" for the
// same effect.
TEST_F(TextEditTest, ALongTextIsCutWithoutSplittingACharacter) {
  // Two-byte characters placed so that the limit falls inside one, which goes whole.
  std::string text = CTextEdit::kMaxLength % 2 == 1 ? "xx" : "x";
  while (text.size() < CTextEdit::kMaxLength + 4) text += "\xC3\xA9";
  field->setText(text.c_str());
  EXPECT_EQ(std::string(field->getText()), text.substr(0, CTextEdit::kMaxLength - 1));

  // Typing stops at the limit with whole characters too.
  field->setText(std::string(CTextEdit::kMaxLength - 1, 'x').c_str());
  window->click(CPoint(50, 20));
  window->pressKey(VKEY_END);
  // The field holds L−1 bytes, so "é" would need two more and is refused, while "a" fits exactly
  // at L.
  window->typeText("\xC3\xA9" "a");
  EXPECT_EQ(field->getTypedText(), std::string(CTextEdit::kMaxLength - 1, 'x') + "a");
}

}  // namespace
