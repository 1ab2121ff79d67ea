// Typed value entry: reading the typed number like atof, the laws from display units back to the
// normalised value, and the entry field opened by a knob, committed into the effect without
// automation and taken off the page again.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "editor/typed_values.h"
#include "tests/editor/editor_fixture.h"

namespace {

using editortest::centreOf;
using editortest::EditorTest;
using emberline2::leadingNumber;
using emberline2::typedParameterValue;
using emberline2::valueEntryText;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Expected result for texts whose magnitude overflows a double, or that spell out an infinity.
TEST(LeadingNumber, ReadsTheNumberAtTheStartLikeAtof) {
  struct Case {
    const char* text;
    double expected;
  };
  const Case cases[] = {
      {"6", 6.0},          {"-6", -6.0},          {"+2.5", 2.5},       {"  \t12", 12.0},  {"3.5dB", 3.5},
      {".5", 0.5},         {"5.", 5.0},           {"1e3", 1000.0},     {"2E-2x", 0.02},   {"7e", 7.0},
      {"0x10", 16.0},      {"0X1p3", 8.0},        {"0xg", 0.0},        {"inf", kInfinity}, {"-Infinity", -kInfinity},
      {"1e400", kInfinity}, {"-1e400", -kInfinity}, {"1e-400", 0.0},    {"0.000001e-330", 0.0},
      {"abc", 0.0},        {"", 0.0},             {"-", 0.0},          {"+-1", 0.0},      {"--1", 0.0},
      {" - 1", 0.0},       {"1,5", 1.0},
      // A binary exponent counts only when a digit follows its sign.
      {"0x1p+-2", 1.0},    {"0x.fp+-6190", 0.9375}, {"0XFP-+3", 15.0},  {"0x1p", 1.0},     {"0x1p+", 1.0},
      {"0x1.8p1x", 3.0},   {"-0x1p-2", -0.25},      {"0x1p99999", kInfinity}, {"0x1p-99999", 0.0},
      {"0x1p-1074", 0x1p-1074}, {"0x1.8.8p1", 1.5},
  };
  for (const Case& c : cases) EXPECT_EQ(leadingNumber(c.text), c.expected) << '"' << c.text << '"';
  // NaN never compares equal, so EXPECT_EQ cannot check it and it is tested with isnan instead.
  EXPECT_TRUE(std::isnan(leadingNumber("nan")));
}

// Tags 4 and 7 print two decimals and the other main-page knobs print one, with rounding. For
// example, -23.996 becomes "-24.00", and -0.04 becomes "-0.0" with its sign kept. Tags off the
// main page give an empty string.
TEST(ValueEntryText, FormatsDriveAndReleaseWithTwoDecimalsAndTheOtherKnobsWithOne) {
  struct Case {
    std::int32_t tag;
    float value;
    const char* expected;
  };
  const Case cases[] = {
      {4, 6.0f, "6.00"},         {4, -23.996f, "-24.00"}, {7, 0.5f, "0.50"},      {5, 50.0f, "50.0"},
      {10, 2000.0f, "2000.0"},   {11, 25.0f, "25.0"},     {14, -0.04f, "-0.0"},   {12, 0.25f, "0.2"},
      {13, 0.75f, "0.8"},        {8, 1e20f, "100000002004087734272.0"},
      // Not main-page knobs.
      {3, 1.0f, ""},             {15, 2.0f, ""},          {-1, 0.0f, ""},         {58, 1.0f, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(valueEntryText(c.tag, c.value), c.expected) << c.tag << " " << c.value;
}

// For tag 4 the rows fit 0.5 + entered / (48 * fineTune), clamped to 0..1. With fineTune 1, an
// entry of 6 gives 0.625. With fineTune 0.5, the same entry gives 0.75, and ±30 saturates. Tags
// off the main page give 0.
TEST(TypedParameterValue, TurnsDisplayUnitsBackIntoTheKnobsRange) {
  struct Case {
    std::int32_t tag;
    float entered;
    float fineTune;
    float expected;
  };
  const Case cases[] = {
      {4, 6.0f, 1.0f, 0.625f},     {4, 6.0f, 0.5f, 0.75f},     {4, -30.0f, 1.0f, 0.0f},   {4, 30.0f, 1.0f, 1.0f},
      {5, 50.0f, 1.0f, 0.5f},      {6, 25.0f, 1.0f, 0.25f},    {12, 100.0f, 1.0f, 1.0f},  {7, 1.0f, 1.0f, 0.5f},
      {7, 0.25f, 1.0f, 0.0f},      {7, -1.0f, 1.0f, 0.0f},     {7, 0.0f, 1.0f, 0.0f},     {8, 6.0f, 0.5f, 1.0f},
      {9, -3.0f, 1.0f, 0.375f},    {10, 2000.0f, 1.0f, 0.25f}, {10, -5.0f, 1.0f, 0.0f},   {11, 100.0f, 1.0f, 0.5f},
      {11, 400.0f, 1.0f, 1.0f},    {13, 0.0f, 1.0f, 0.5f},     {14, -6.0f, 1.0f, 0.25f},  {14, -6.0f, 0.25f, 0.0f},
      {14, 3.0f, 0.25f, 0.75f},    {3, 1.0f, 1.0f, 0.0f},      {15, 0.5f, 1.0f, 0.0f},    {-1, 5.0f, 1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tag " << c.tag << " entered " << c.entered << " fine tune " << c.fineTune);
    EXPECT_FLOAT_EQ(typedParameterValue(c.tag, c.entered, c.fineTune), c.expected);
  }
  // An infinite entry clamps to the top of the range, while NaN lands at 0.
  EXPECT_EQ(typedParameterValue(4, static_cast<float>(kInfinity), 1.0f), 1.0f);
  EXPECT_EQ(typedParameterValue(4, std::numeric_limits<float>::quiet_NaN(), 1.0f), 0.0f);
}

// SetUp opens the editor, so every test starts with the main page on screen.
class ValueEntry : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    open();
  }

  // BackDisplay entries carry a knob's tag too, so they are skipped to reach the knob itself. On a
  // miss the test is marked failed and driveKnob is returned, so the caller still gets a
  // reference.
  CControl& knobFor(std::int32_t tag) const {
    for (const auto& spec : emberline2::layout::tables().mainPage)
      if (spec.tag == tag && spec.kind != emberline2::layout::ControlClass::BackDisplay) return control(spec.field);
    ADD_FAILURE() << "no knob for tag " << tag;
    return control("driveKnob");
  }

  CMyTextEdit& field() const { return *editor().valueEntryField(); }
};

TEST_F(ValueEntry, TypedValuesSetTheParameterWithoutAutomation) {
  // The expected values below match the fineTune 1.0 rows of the table above, so this display
  // value is checked before any case runs.
  ASSERT_EQ(effect().getValueForDisplay(24), 1.0f);
  struct Case {
    std::int32_t tag;
    const char* text;
    float expected;
  };
  // "abc" reads as 0, which puts tag 14 at its midpoint of 0.5. " 75 %" reads as 75, which puts
  // tag 12 at 0.75.
  const Case cases[] = {{4, "6", 0.625f},     {7, "1", 0.5f},     {10, "2000", 0.25f}, {11, "100", 0.5f},
                        {14, "-6", 0.25f},    {5, "50", 0.5f},    {4, "-30", 0.0f},    {14, "abc", 0.5f},
                        {7, "-1", 0.0f},      {12, " 75 %", 0.75f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tag " << c.tag << " \"" << c.text << '"');
    // Starting each case from 0.9 makes a commit that left the parameter alone show up. Clearing
    // the log leaves only this commit's host events to check.
    effect().setParameter(c.tag, 0.9f);
    host.callbacks().clearLog();

    editor().openValueEdit(c.tag);
    ASSERT_EQ(field().getParentContainer(), editor().mainPage());
    // The field is added as the page's last view, so it is drawn above the knob it covers.
    EXPECT_EQ(editor().mainPage()->getView(editor().mainPage()->getNbViews() - 1), &field());
    EXPECT_EQ(frame().getFocusView(), &field());
    EXPECT_EQ(field().getEditedTag(), c.tag);

    field().setText(c.text);
    window().pressKey(VKEY_RETURN);
    EXPECT_NEAR(effect().getParameter(c.tag), c.expected, 1e-6f);
    EXPECT_EQ(knobFor(c.tag).getValue(), effect().getParameter(c.tag));
    EXPECT_EQ(field().getParentContainer(), nullptr);
    // After a commit the field is off the page and its edited tag is back to -1.
    EXPECT_EQ(field().getEditedTag(), -1);
    // No host events means the value reached the effect without being sent to the host as
    // automation.
    EXPECT_TRUE(hostEvents().empty());
  }
}

// Each case shows the display value in the knob's format. Tag 7 at 0.5 reads "1.00", the inverse
// of typedParameterValue(7, 1) = 0.5. Return closes the field so the next case opens afresh.
TEST_F(ValueEntry, OpensWithTheDisplayValueInTheKnobsFormat) {
  struct Case {
    std::int32_t tag;
    float value;
    const char* text;
  };
  const Case cases[] = {{4, 0.5f, "0.00"}, {7, 0.5f, "1.00"}, {10, 0.25f, "2000.0"}, {14, 0.25f, "-6.0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    effect().setParameter(c.tag, c.value);
    editor().openValueEdit(c.tag);
    EXPECT_STREQ(field().getText(), c.text);
    window().pressKey(VKEY_RETURN);
  }
}

// The field opens filled with the current value, so one backspace per typed character empties it
// first. Then "-12" gives 0.5 - 12/48 = 0.25.
TEST_F(ValueEntry, DoubleClickOpensTheEntryAndTypingCommitsIt) {
  const CPoint drive = centreOf("driveKnob");
  window().mouseDown(drive, CButtonState(kLButton | kDoubleClick));
  window().mouseUp(drive);
  ASSERT_EQ(frame().getFocusView(), &field());
  ASSERT_TRUE(field().isEditingText());
  for (std::size_t i = field().getTypedText().size(); i > 0; --i) window().pressKey(VKEY_BACK);
  window().typeText("-12");
  window().pressKey(VKEY_RETURN);
  EXPECT_EQ(effect().getParameter(4), 0.25f);
  EXPECT_EQ(control("driveKnob").getValue(), 0.25f);
  EXPECT_EQ(field().getParentContainer(), nullptr);
}

// A click on bare page commits "20" for tag 5 as 0.2. Opening tag 13 while tag 12 is open commits
// tag 12's "10" as 0.1 and reuses the same field for tag 13.
TEST_F(ValueEntry, ClickingElsewhereCommitsAndOpeningAnotherCommitsTheFirst) {
  editor().openValueEdit(5);
  field().setText("20");
  window().click(CPoint(12, 150));  // bare page
  EXPECT_EQ(effect().getParameter(5), 0.2f);
  EXPECT_EQ(field().getParentContainer(), nullptr);

  effect().setParameter(12, 0.9f);
  editor().openValueEdit(12);
  field().setText("10");
  editor().openValueEdit(13);
  EXPECT_NEAR(effect().getParameter(12), 0.1f, 1e-6f);
  EXPECT_EQ(field().getEditedTag(), 13);
  EXPECT_EQ(field().getParentContainer(), editor().mainPage());
  window().pressKey(VKEY_RETURN);
  EXPECT_EQ(field().getParentContainer(), nullptr);
}

// While the settings page is shown, neither a double click nor a direct openValueEdit puts the
// field on the page or gives it focus.
TEST_F(ValueEntry, NothingOpensWhileTheSettingsPageIsShown) {
  click("mainPageSwitch");
  const CPoint knob = centreOf("overIndicatorKnob");
  window().mouseDown(knob, CButtonState(kLButton | kDoubleClick));
  window().mouseUp(knob);
  editor().openValueEdit(4);
  EXPECT_EQ(field().getParentContainer(), nullptr);
  EXPECT_NE(frame().getFocusView(), &field());
  EXPECT_EQ(field().getEditedTag(), -1);
}

// A commit for tag -1, as made by a field that holds no tag, must leave every parameter as it was.
// Every parameter is compared before and after.
TEST_F(ValueEntry, AFieldClosedWithoutAnEntryChangesNoParameter) {
  std::vector<float> before;
  for (VstInt32 i = 0; i < emberline2::EmberlineEditor::kParameterCount; ++i) before.push_back(effect().getParameter(i));
  editor().applyValueEdit(-1, "5");
  std::vector<float> after;
  for (VstInt32 i = 0; i < emberline2::EmberlineEditor::kParameterCount; ++i) after.push_back(effect().getParameter(i));
  EXPECT_EQ(after, before);
}

}  // namespace
