// Creating views from item descriptions: what each class's reader accepts, and what fails the
// description so that the item gets its standard view instead.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "hostlib/views/control_editor.h"
#include "hostlib/views/item_list_view.h"
#include "hostlib/views/popup_control_editor.h"
#include "hostlib/views/static_text_view.h"
#include "hostlib/views/view_factory.h"
#include "tests/views/view_test_support.h"

namespace {

using namespace hostlib;
using viewtest::R;

// One table row: the row name for the test ID, the item text, whether the reader should accept it,
// and an optional check on the created view.
struct ReaderCase {
  const char* name;
  const char* text;
  bool recognised;
  std::function<void(CPlugInView&)> check = nullptr;
};

// Downcasts with dynamic_cast and records a test failure when the view is not of class View.
template <class View>
View& As(CPlugInView& view) {
  auto* typed = dynamic_cast<View*>(&view);
  EXPECT_NE(typed, nullptr);
  return *typed;
}

class DescriptionReaders : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(DescriptionReaders, AcceptOrFailTheDescription) {
  const ReaderCase& c = GetParam();
  ItemListEntry entry;
  // The rect's left is 10, which the test compares against the created view's bounds.
  entry.rect = R(10, 20, 110, 40);
  entry.type = kStaticTextItem;
  entry.data = c.text;
  // Starts true so that a rejected description shows up as the reader writing false.
  bool recognised = true;
  // The test takes ownership of the returned view. The view is null whenever the description is
  // not recognised.
  std::unique_ptr<CPlugInView> view(CreateViewFromDescription(entry, &recognised));
  EXPECT_EQ(recognised, c.recognised) << c.text;
  EXPECT_EQ(view != nullptr, c.recognised);
  if (!view) return;
  EXPECT_EQ(view->Bounds().left, 10);
  EXPECT_TRUE(view->IsClickable());
  if (c.check) c.check(*view);
}

constexpr std::uint32_t kGain = 0x4741494E;  // 'GAIN'

// Rows that fix reader rules. A shade of 3 or -2 is taken, while 7 and -3 are refused. The ID must
// come first. ProcessControl needs exactly four items. Picture needs an item after its state.
// ItemList takes one or three items, but not two. Button and CheckBox need four items. Two popup
// editors are accepted, five are refused. Text and plain "Gain" fail.
INSTANTIATE_TEST_SUITE_P(
    Classes, DescriptionReaders,
    ::testing::Values(ReaderCase{"BackgroundPlate", "!Background(('ABCD' plate 3))", true,
                                 [](CPlugInView& v) {
                                   auto& custom = As<CCustomView>(v);
                                   EXPECT_EQ(custom.GetID(), 0x41424344u);
                                   EXPECT_TRUE(custom.HasPlate());
                                   EXPECT_FALSE(custom.IsInverse());
                                   // The shade index is the number after the plate constant.
                                   EXPECT_EQ(custom.ShadeIndexField(), 3);
                                 }},
                      ReaderCase{"InversePlateNegativeShade", "!Background(('ABCD' inversePlate -2))", true,
                                 [](CPlugInView& v) { EXPECT_TRUE(As<CCustomView>(v).IsInverse()); }},
                      ReaderCase{"ShadeAboveTheTable", "!Background(('ABCD' 7))", false},
                      ReaderCase{"ShadeBelowTheTable", "!Background(('ABCD' -3))", false},
                      ReaderCase{"IdMustComeFirst", "!Background((plate 'ABCD'))", false},
                      ReaderCase{"ConstantNotTaken", "!Background(('ABCD' left))", false},
                      ReaderCase{"ControlView", "!ProcessControl(('GAIN') (\"Gain\" 5 0 7))", true,
                                 [](CPlugInView& v) {
                                   auto& control = As<CProcessControlView>(v);
                                   EXPECT_EQ(control.GetNumSteps(), 5);
                                   EXPECT_EQ(control.GetDefaultValue(), 7);
                                   std::uint8_t name[64];
                                   control.GetName(name);
                                   // GetName fills a length-prefixed string: name[0] holds the
                                   // count and the characters start at name + 1.
                                   EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Gain");
                                 }},
                      ReaderCase{"ControlViewShort", "!ProcessControl(('GAIN') (\"Gain\" 5))", false},
                      ReaderCase{"ControlViewLong", "!ProcessControl(('GAIN') (\"Gain\" 5 0 7 8))", false},
                      ReaderCase{"StaticTextJoinsStrings", "!StaticText(('TEXT') (right left \"ab\" \"cd\"))", true,
                                 [](CPlugInView& v) {
                                   auto& text = As<CStaticTextView>(v);
                                   // Adjacent strings are joined into one text.
                                   EXPECT_EQ(text.GetText(), "abcd");
                                   // With both right and left given, the later constant decides
                                   // the justification.
                                   EXPECT_EQ(text.Justification(), kJustLeft);
                                 }},
                      ReaderCase{"StaticTextTop", "!StaticText(('TEXT') (top \"x\"))", false},
                      ReaderCase{"PictureEmpty", "!Picture(('PICT') ())", false},
                      ReaderCase{"PictureStateAtEnd", "!Picture(('PICT') (normal))", false},
                      ReaderCase{"PictureStringIgnored", "!Picture(('PICT') (normal 128 clicked \"later\"))", true,
                                 [](CPlugInView& v) { EXPECT_EQ(As<CPictureView>(v).GetPictureID(1), -1); }},
                      ReaderCase{"Slider", "!Slider(('SLID') ('GAIN') (reverse))", true,
                                 [](CPlugInView& v) { EXPECT_EQ(As<CSliderControlEditor>(v).BoundViewId(), kGain); }},
                      ReaderCase{"SliderWithoutThirdList", "!Slider(('SLID') ('GAIN'))", false},
                      ReaderCase{"SliderCyclical", "!Slider(('SLID') ('GAIN') (cyclical))", false},
                      ReaderCase{"DialBoth", "!Dial(('DIAL') ('GAIN') (reverse cyclical))", true},
                      ReaderCase{"DialPlate", "!Dial(('DIAL') ('GAIN') (plate))", false},
                      ReaderCase{"EditorTwoIds", "!Dial(('DIAL') ('GAIN' 'LOSS') ())", false},
                      ReaderCase{"TextEditor", "!TextEditor(('TXED') ('GAIN' reverse))", true,
                                 [](CPlugInView& v) { EXPECT_EQ(As<CTextControlEditor>(v).BoundViewId(), kGain); }},
                      ReaderCase{"TextEditorEmpty", "!TextEditor(('TXED') ())", false},
                      ReaderCase{"RadioGroup", "!RadioGroup(('RADI') ('GAIN') (\"EnableHighlight\" \"other\"))", true},
                      ReaderCase{"RadioGroupNumber", "!RadioGroup(('RADI') ('GAIN') (5))", false},
                      ReaderCase{"ViewPopup", "!ViewPopup(('VPOP') ('GAIN') (200 'SLID' 'DIAL'))", true},
                      ReaderCase{"ViewPopupFiveEditors",
                                 "!ViewPopup(('VPOP') ('GAIN') (200 'A   ' 'B   ' 'C   ' 'D   ' 'E   '))", false},
                      ReaderCase{"ItemListOne", "!ItemList(('LIST') (128))", true},
                      ReaderCase{"ItemListTwo", "!ItemList(('LIST') (128 'HSCR'))", false},
                      ReaderCase{"ItemListThree", "!ItemList(('LIST') (128 'HSCR' 'VSCR'))", true},
                      ReaderCase{"Button", "!Button(('BUTN') (\"OK\" 0 1 0))", true},
                      ReaderCase{"ButtonShort", "!CheckBox(('BUTN') (\"OK\" 0 1))", false},
                      ReaderCase{"TextPopup", "!TextPopup(('POPU') ('GAIN'))", true},
                      ReaderCase{"MissingSubList", "!TextPopup(('POPU'))", false},
                      ReaderCase{"NotADescription", "Gain", false}, ReaderCase{"Empty", "", false}),
    [](const auto& info) { return info.param.name; });

TEST(DescriptionReadersTest, DisabledItemGivesAViewThatIsNotClickable) {
  ItemListEntry entry;
  // The disabled flag is ORed into the item type. It makes the view unclickable but still lets the
  // reader create it.
  entry.type = kItemDisabled | kStaticTextItem;
  entry.data = "!StaticText(('TEXT') (\"x\"))";
  bool recognised = false;
  std::unique_ptr<CPlugInView> view(CreateViewFromDescription(entry, &recognised));
  ASSERT_TRUE(view);
  EXPECT_FALSE(view->IsClickable());
}

}  // namespace
