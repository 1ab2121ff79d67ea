// The shared picture cache's use counts, text drawing in small boxes, plates, and item lists built
// from resources: nesting, standard views, scroll links and refused resources.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "hostlib/core/pstring.h"
#include "hostlib/core/tmx_error.h"
#include "hostlib/views/item_list_resource.h"
#include "hostlib/views/item_list_view.h"
#include "hostlib/views/static_text_view.h"
#include "platform/kova/zellext_draw_images.h"
#include "tests/views/view_test_support.h"

namespace {

using namespace hostlib;
using namespace viewtest;

// Encodes a 2 x 2 image of one colour as picture bytes, so in the fixture below id 128 is red and
// 129 is green.
std::vector<std::uint8_t> Picture(CColor color) {
  return zellext::EncodePicture(kit::Image(2, 2, color));
}

class PictureCacheTest : public ::testing::Test {
 protected:
  PictureCacheTest()
      : resources({{KovaFourCC("PICT"), 128, "", Picture(MakeCColor(255, 0, 0))},
                   {KovaFourCC("PICT"), 129, "", Picture(MakeCColor(0, 255, 0))}}) {}
  ResourceFile resources;
};

// The cache exists only while some view holds a picture: two views set to 128 share one entry with
// a use count of 2, and only releasing the last one makes PictureManager() null.
TEST_F(PictureCacheTest, ViewsShareOnePictureUntilTheLastLetsGo) {
  auto first = std::make_unique<CPictureView>();
  auto second = std::make_unique<CPictureView>();
  first->SetPicture(0, 128);
  second->SetPicture(0, 128);
  ASSERT_NE(PictureManager(), nullptr);
  EXPECT_EQ(PictureManager()->GetCount(), 1);
  CCachedPicture* shared = first->GetCurrentPicture();
  EXPECT_EQ(shared, second->GetCurrentPicture());
  EXPECT_EQ(shared->GetUseCount(), 2);
  EXPECT_EQ(shared->GetID(), 128);
  // Destroying a view releases its hold; the entry stays for the second view with a count of 1.
  first.reset();
  ASSERT_NE(PictureManager(), nullptr);
  EXPECT_EQ(shared->GetUseCount(), 1);
  EXPECT_EQ(second->GetPictureID(0), 128);
  second.reset();
  EXPECT_EQ(PictureManager(), nullptr);
}

TEST_F(PictureCacheTest, ChangingAPictureKeepsTheOtherViewsPicture) {
  CPictureView first, second;
  first.SetPicture(0, 128);
  second.SetPicture(0, 128);
  // Moving the second view to 129 releases its hold on 128 without touching the first view's, so
  // the cache now holds two entries.
  second.SetPicture(0, 129);
  EXPECT_EQ(first.GetPictureID(0), 128);
  EXPECT_EQ(second.GetPictureID(0), 129);
  EXPECT_EQ(PictureManager()->GetCount(), 2);
  EXPECT_EQ(first.GetCurrentPicture()->GetUseCount(), 1);
  second.SetPicture(0, -1);  // releases the state's picture
  EXPECT_EQ(second.GetPictureID(0), -1);
  // Releasing 129 leaves only the first view's 128 in the cache.
  EXPECT_EQ(PictureManager()->GetCount(), 1);
  // State 3 is refused with an exception, while states 0 to 2 are accepted above and below.
  EXPECT_THROW(second.SetPicture(3, 128), CTMXError);
}

// A view that never set a picture has nothing to release, so it outlives the cache; its first
// SetPicture then creates a new manager.
TEST_F(PictureCacheTest, AViewWithoutPicturesOutlivesTheCache) {
  CPictureView empty;
  {
    CPictureView holder;
    holder.SetPicture(0, 128);
  }
  EXPECT_EQ(PictureManager(), nullptr);
  empty.SetPicture(0, 129);
  ASSERT_NE(PictureManager(), nullptr);
  EXPECT_EQ(empty.GetPictureID(0), 129);
}

// A view that cannot be clicked shows its state 2 picture, a clickable one shows state 0, and a
// highlighted one state 1.
TEST_F(PictureCacheTest, StateDecidesThePicture) {
  CPictureView view;
  view.SetPicture(0, 128);
  view.SetPicture(2, 129);
  view.SetClickable(false);
  EXPECT_EQ(view.GetCurrentPicture()->GetID(), 129);  // disabled
  view.SetClickable(true);
  EXPECT_EQ(view.GetCurrentPicture()->GetID(), 128);
  view.SetPicture(1, 129);
  view.SetHighlight(true);
  EXPECT_EQ(view.GetCurrentPicture(), view.GetCurrentPicture());
  EXPECT_EQ(view.GetCurrentPicture()->GetID(), 129);  // clicked
  view.SetPicture(0, 300);                            // missing: cached, nothing to draw
  // An id with no resource behind it reads back as -1.
  EXPECT_EQ(view.GetPictureID(0), -1);
}

TEST(StaticTextTest, OneLineTooLowIsRaisedOrDropped) {
  PortFixture fixture;
  ZX_SetPort(fixture.port);
  ZX_TextSize(9);
  FontInfo info;
  ZX_GetFontInfo(&info);
  // One line at size 9 is ascent + descent + leading; a box one pixel short of it is still drawn,
  // one three pixels short draws nothing.
  const int lineHeight = info.ascent + info.descent + info.leading;
  CStaticTextView view;
  const struct {
    int height;
    bool drawn;
  } cases[] = {{lineHeight - 1, true}, {lineHeight - 3, false}};
  for (const auto& c : cases) {
    zellext::ClearDrawOps();
    // A 30-pixel-wide box cannot hold "Hello world", so the drawn text must be shorter than its 11
    // characters.
    const Rect box = R(0, 20, 30, 20 + c.height);
    view.DrawTextBox("Hello world", 11, &box, kJustRight);
    int texts = 0;
    for (const auto& op : zellext::DrawOps())
      if (op.ordinal == 6733) {
        ++texts;
        // Raised by 2 pixels; cut from the end until it fits; right-justified.
        EXPECT_EQ(op.from.v, 20 - 2 + lineHeight - info.descent);
        EXPECT_EQ(op.rect.right, 30);
        EXPECT_LT(op.text.size(), 11u);
      }
    EXPECT_EQ(texts, c.drawn ? 1 : 0) << c.height;
  }
  ZX_SetPort(nullptr);
}

// Setting text equal to the current one leaves the draw list empty, while a changed text draws at
// once, with no separate flush.
TEST(StaticTextTest, SettingTheSameTextDoesNotRedraw) {
  PortFixture fixture;
  CCustomView root;
  const Rect all = R(0, 0, 100, 40);
  root.SetBounds(&all);
  auto* text = new CStaticTextView;
  text->SetBounds(&all);
  root.AddSubView(text, false);
  root.SetPort(fixture.port);
  text->SetText("abc");
  zellext::ClearDrawOps();
  text->SetText("abc");
  EXPECT_TRUE(zellext::DrawOps().empty());
  text->SetText("abd");
  EXPECT_FALSE(zellext::DrawOps().empty());
}

// A static text view that takes the focus, as a subclass of it may.
class EditableText : public CStaticTextView {
 public:
  // Answering true here is all the view needs for a click to start editing in place.
  bool CanFocus() override { return true; }
};

struct TextEditCase {
  const char* what;
  const char* typed;  // keys after the click; the record starts with all its text selected
  char ending;        // 13 commits, 27 cancels
  const char* shown;  // the view's text afterwards
};

TEST(StaticTextTest, FocusedTextIsEditedInPlace) {
  const TextEditCase cases[] = {
      {"typed text replaces the selection", "ab", 13, "ab"},
      {"backspace edits the record", "ab\bc", 13, "ac"},
      {"cancel keeps the old text", "ab", 27, "Gain"},
      {"an emptied record keeps the old text", "\b", 13, "Gain"},
  };
  // Each case gets its own port, root and view, so no editing state carries over.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PortFixture fixture;
    CCustomView root;
    const Rect all = R(0, 0, 200, 100);
    root.SetBounds(&all);
    auto* text = new EditableText;
    const Rect area = R(10, 10, 90, 30);
    text->SetBounds(&area);
    text->SetClickable(true);
    text->SetText("Gain");
    root.AddSubView(text, false);
    root.Opened();
    root.SetPort(fixture.port);
    root.Activate();

    // Starting at 9 shows that KeyDown really writes 0 when the view is not editing.
    std::uint8_t handled = 9;
    text->KeyDown('x', &handled);  // not editing yet
    EXPECT_EQ(handled, 0);
    fixture.Click(P(50, 20));
    root.MouseDown(&(const EventRecord&)MouseDownAt(P(50, 20)));
    ASSERT_TRUE(text->IsEditing());
    EXPECT_TRUE(text->IsHighlighted());
    EXPECT_FALSE(text->IsModified());
    for (const char* key = c.typed; *key != 0; ++key) {
      root.HandleKey(&(const EventRecord&)KeyEvent(*key), &handled);
      EXPECT_EQ(handled, 1);
    }
    EXPECT_TRUE(text->IsModified());
    EXPECT_EQ(text->GetText(), "Gain");  // nothing changes before the focus ends
    root.HandleKey(&(const EventRecord&)KeyEvent(c.ending), &handled);
    EXPECT_FALSE(text->IsEditing());
    EXPECT_FALSE(text->IsHighlighted());
    EXPECT_EQ(text->GetText(), c.shown);
  }
}

// Without the CanFocus override a click on clickable static text starts no editing.
TEST(StaticTextTest, PlainStaticTextNeverTakesTheFocus) {
  PortFixture fixture;
  CCustomView root;
  const Rect all = R(0, 0, 200, 100);
  root.SetBounds(&all);
  auto* text = new CStaticTextView;
  text->SetBounds(&all);
  text->SetClickable(true);
  root.AddSubView(text, false);
  root.SetPort(fixture.port);
  root.Activate();
  EXPECT_FALSE(text->CanFocus());
  fixture.Click(P(50, 20));
  root.MouseDown(&(const EventRecord&)MouseDownAt(P(50, 20)));
  EXPECT_FALSE(text->IsEditing());
  // Ending a focus it never had, with or without a port, leaves it as it was.
  text->EndFocus(true);
  root.SetPort(nullptr);
  text->EndFocus(true);
  EXPECT_FALSE(text->IsHighlighted());
}

// The buffer is filled with 0x55 first, so only the written length byte and characters count; 300
// characters come back as a 255-character Pascal string, and an empty clipboard gives an empty
// one.
TEST(StaticTextTest, ClipboardTextIsCutTo255Characters) {
  struct Case {
    const char* what;
    bool filled;
    std::string clipboard;
    std::string expected;
  } const cases[] = {
      {"nothing on the clipboard", false, "", ""},
      {"empty text", true, "", ""},
      {"short text", true, "12.5 dB", "12.5 dB"},
      {"long text", true, std::string(300, 'k'), std::string(255, 'k')},
  };
  for (const auto& c : cases) {
    PortFixture fixture;
    if (c.filled) zellext::SetScrapText(c.clipboard);
    CStaticTextView view;
    std::uint8_t text[256];
    std::fill(std::begin(text), std::end(text), 0x55);
    view.GetClipboardText(text);
    EXPECT_EQ(PStrView(text), c.expected) << c.what;
  }
}

TEST(PlateTest, GripsOfAThirtyPixelPlate) {
  PortFixture fixture;
  CCustomView root;
  const Rect all = R(0, 0, 20, 30);
  root.SetBounds(&all);
  root.SetPort(fixture.port);
  // The plate is drawn directly between BeginDrawing and EndDrawing, so the draw list holds only
  // its lines.
  root.SetPlate(true, 0, kEdgeHorizontalGrips);
  zellext::ClearDrawOps();
  root.BeginDrawing(nullptr);
  root.DrawPlate(&all);
  root.EndDrawing();
  int lines = 0;
  for (const auto& op : zellext::DrawOps()) lines += op.ordinal == 6716;
  // 12 edge lines, and (30 - 6) / 3 = 8 grips of two lines in each of the two grip colours.
  EXPECT_EQ(lines, 12 + 8 * 2 * 2);
  // The plate leaves a shade table behind; resetting it keeps later tests independent.
  ResetShadeTable();
}

// The table is built from the first background passed after a reset and stays until the next
// reset.
TEST(PlateTest, ShadeRowsFollowTheFirstBackground) {
  ResetShadeTable();
  BuildShadeTable({0x1600, 0x0B00, 0x0000});
  // base = trunc(c / 11 + 0.5): 512, 256, 0; the first shade is 14 x base.
  const RGBColor lightest = PlateColor(-2, 0);
  EXPECT_EQ(lightest.red, 512 * 14);
  EXPECT_EQ(lightest.green, 256 * 14);
  EXPECT_EQ(lightest.blue, 0);
  EXPECT_EQ(PlateColor(-1, 5).red, 0);
  BuildShadeTable({0xFFFF, 0xFFFF, 0xFFFF});  // only the first call counts
  EXPECT_EQ(PlateColor(-2, 0).red, 512 * 14);
  ResetShadeTable();
  // After a reset the lightest red is no longer the 512 x 14 built above.
  EXPECT_EQ(PlateColor(-2, 0).red, 0xEE00);
}

// Shorthand for the static text item type used by most items below.
constexpr std::uint8_t kText = kStaticTextItem;

class ItemListTest : public ::testing::Test {
 protected:
  // Dialog 1 with item list 128 and, when given, a second list 129 for an item-list view to load;
  // the dialog is opened.
  CPlugInView* OpenDialog(const ItemListBuilder& items, const ItemListBuilder* inner = nullptr) {
    // Dialog 1 names item list 128 as its items; the list's description text can name 129 for an
    // inner list view.
    std::vector<RsrResource> resources{{KovaFourCC("DLOG"), 1, "", DialogBytes(R(0, 0, 200, 100), 128)},
                                       {KovaFourCC("DITL"), 128, "", items.Bytes()}};
    if (inner) resources.push_back({KovaFourCC("DITL"), 129, "", inner->Bytes()});
    // The file and dialog are members so they live until the fixture ends; the dialog, declared
    // after the file, is destroyed first.
    file = std::make_unique<ResourceFile>(resources);
    dialog = std::make_unique<CDialogView>();
    dialog->Open();
    return dialog.get();
  }

  std::unique_ptr<ResourceFile> file;
  std::unique_ptr<CDialogView> dialog;
};

// The first item's text describes an item-list view 'LIST' that loads list 129; the third item's
// rectangle lies inside the list's 10..100 by 10..90 rectangle.
TEST_F(ItemListTest, NestsItemsAndMovesThemByTheListOrigin) {
  ItemListBuilder items;
  items.Item(R(10, 10, 100, 90), kText, "!ItemList(('LIST') (129))")
      .Item(R(0, 0, 50, 20), kControlItem | kPushButtonItem, "Press")
      .Item(R(20, 20, 40, 40), kItemDisabled | kText, "inner");
  ItemListBuilder inner;
  inner.Item(R(0, 0, 30, 10), kText, "a").Item(R(0, 60, 30, 70), kText, "b");
  CPlugInView& dialog = *OpenDialog(items, &inner);
  auto* list = dynamic_cast<CItemListView*>(dialog.FindSubViewByID(KovaFourCC("LIST")));
  ASSERT_NE(list, nullptr);
  // The inner list's items are placed relative to it.
  ASSERT_NE(list->GetFirstChild(), nullptr);
  // Inner items move by the list's origin (10, 10): "a" at left 0 lands at 10, "b" at top 60 lands
  // at 70.
  EXPECT_EQ(list->GetFirstChild()->Bounds().left, 10);
  EXPECT_EQ(list->GetFirstChild()->GetNextSibling()->Bounds().top, 70);
  Rect content;
  list->GetContentBounds(&content);
  // The content ends at the bottom of "b": 70 + 10 = 80.
  EXPECT_EQ(content.bottom, 80);
  // A control item whose text is no description is the standard control with that title.
  auto* button = dynamic_cast<CButtonView*>(list->GetNextSibling());
  ASSERT_NE(button, nullptr);
  // "inner" lies inside the list's rectangle: it sank into it.
  int children = 0;
  for (CPlugInView* c = list->GetFirstChild(); c; c = c->GetNextSibling()) ++children;
  // Three children: the two items of list 129 and "inner", which sank into the list.
  EXPECT_EQ(children, 3);
  EXPECT_FALSE(dialog.IsClickable());
  Rect empty;
  CItemListView lonely;
  lonely.GetContentBounds(&empty);
  // A list with no items reports an all-zero content rectangle.
  EXPECT_TRUE(empty.left == 0 && empty.top == 0 && empty.right == 0 && empty.bottom == 0);
}

// The list names 'HSCR' and 'VSCR' as its scroll views, but only 'HSCR' is a scroll control, so
// position 2 stays unlinked.
TEST_F(ItemListTest, ScrollIdsLinkOnlyScrollControlViews) {
  ItemListBuilder items;
  items.Item(R(0, 0, 60, 40), kText, "!ItemList(('LIST') (129 'HSCR' 'VSCR'))")
      .Item(R(100, 0, 160, 10), kText, "!ScrollControl(('HSCR') (\"h\" 1 0))")
      .Item(R(100, 20, 160, 30), kText, "!ProcessControl(('VSCR') (\"v\" 1 0))");
  ItemListBuilder inner;
  inner.Item(R(0, 0, 180, 20), kText, "wide");
  CPlugInView& dialog = *OpenDialog(items, &inner);
  auto* list = dynamic_cast<CItemListView*>(dialog.FindSubViewByID(KovaFourCC("LIST")));
  ASSERT_NE(list, nullptr);
  auto* horizontal = dynamic_cast<CScrollControlView*>(dialog.FindSubViewByID(KovaFourCC("HSCR")));
  EXPECT_EQ(list->LinkedScrollView(1), horizontal);
  EXPECT_EQ(list->LinkedScrollView(2), nullptr);
  // 180 pixels of content in 60 visible: three pages.
  EXPECT_EQ(horizontal->GetNumSteps(), 3);
  EXPECT_EQ(horizontal->GetValue(), kControlMin);
  // Closing the dialog unhooks the scroll control from the list it scrolled.
  dialog.Closing();
  EXPECT_EQ(horizontal->Target(), nullptr);
}

TEST_F(ItemListTest, MissingOrMalformedResourcesFailTheOpen) {
  {
    // With no resources at all the dialog resource cannot be found, which is reported as a null
    // pointer error.
    ResourceFile none({});
    CDialogView dialog;
    try {
      dialog.Open();
      ADD_FAILURE() << "opened without a dialog resource";
    } catch (const CTMXError& error) {
      EXPECT_EQ(error.Code(), kErrNullPointer);
    }
  }
  {
    auto bytes = ItemListBuilder().Item(R(0, 0, 10, 10), kText, "x").Bytes();
    bytes[0] = 5;  // announces six items
    ResourceFile file(
        {{KovaFourCC("DLOG"), 1, "", DialogBytes(R(0, 0, 50, 50), 128)}, {KovaFourCC("DITL"), 128, "", bytes}});
    CDialogView dialog;
    EXPECT_THROW(dialog.Open(), CTMXError);
  }
  {
    try {
      // Item type 0x7C matches no known item type and fails an assertion inside the open.
      OpenDialog(ItemListBuilder().Item(R(0, 0, 10, 10), 0x7C, "odd type"));
      ADD_FAILURE() << "opened an item of an unknown type";
    } catch (const CTMXError& error) {
      EXPECT_EQ(error.Code(), kErrAssertion);
    }
  }
}

}  // namespace
