// The test module's editor built from its resources by a process with views: every item becomes its
// view, editors bind to the process's controls through the host's port request, the tree draws onto
// the port's raster, and mouse and key requests reach the controls.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "hostlib/process/plugin_control.h"
#include "hostlib/views/control_editor.h"
#include "hostlib/views/item_list_view.h"
#include "hostlib/views/popup_control_editor.h"
#include "hostlib/views/process_views.h"
#include "tests/views/view_test_support.h"
#include "tools/kova/test_module/view_resources.h"
#include "tools/png_writer.h"

namespace {

using namespace hostlib;
using namespace viewtest;

constexpr std::uint8_t kAutomatable = 1;

// The test module's controls (bypass, gain, tone, shape, invert, mix) on a bare process.
class ControlsProcess : public CProcess {
 public:
  ControlsProcess() {
    AddControl(new CPluginControl_OnOff(KovaFourCC("Byp "), "Bypass", 0, kAutomatable));
    auto* gain = new CPluginControl_Linear(KovaFourCC("Gain"), "Gain", -24.0, 24.0, 0.5, 0.0, kAutomatable);
    gain->SetUnit("dB");
    AddControl(gain);
    AddControl(new CPluginControl_Log(KovaFourCC("Tone"), "Tone", 20.0, 20000.0, 201, 20000.0, kAutomatable));
    AddControl(new CPluginControl_Discrete(KovaFourCC("Shap"), "Shape", 0, 2, 2, kAutomatable));
    AddControl(new CPluginControl_OnOff(KovaFourCC("Inv "), "Invert", 0, kAutomatable));
    AddControl(new CPluginControl_Piecewise(KovaFourCC("Mix "), "Mix", {0.0, 50.0, 100.0}, {0.25, 0.75}, 101, 100.0,
                                            kAutomatable));
  }
  std::int32_t GetNumInputs(std::int16_t* count) override {
    *count = 2;
    return 0;
  }
  std::int32_t GetNumOutputs(std::int16_t* count) override {
    *count = 2;
    return 0;
  }
  std::int32_t TouchControl(std::int32_t index) override {
    touches.push_back(index);
    return CProcess::TouchControl(index);
  }

  std::vector<std::int32_t> touches;
};

using EditorProcess = CViewProcess<ControlsProcess>;

class DialogTest : public ::testing::Test {
 protected:
  DialogTest() : resources(kovatestmodule::ViewResources()), fixture(320, 200) {}

  void SetUp() override {
    ASSERT_TRUE(resources.IsOpen());
    process = std::make_unique<EditorProcess>();
    process->Init();
    ASSERT_NE(process->RootView(), nullptr);
    process->SetViewPort(fixture.port);
    process->ViewActivate();
  }
  void TearDown() override {
    if (!process) return;
    process->SetViewPort(nullptr);
    process->Uninit();
    process.reset();
    ResetShadeTable();
  }

  CPlugInView& Root() { return *process->RootView(); }
  template <class View>
  View* Find(const char (&id)[5]) {
    return dynamic_cast<View*>(Root().FindSubViewByID(KovaFourCC(id)));
  }
  std::int32_t Value(int index) {
    std::int32_t value = 0;
    process->GetControlValue(index, &value);
    return value;
  }
  void Draw() {
    zellext::ClearDrawOps();
    process->DrawView(nullptr);
  }
  bool DrewText(const std::string& text) {
    for (const auto& op : zellext::DrawOps())
      if (op.text == text) return true;
    return false;
  }

  ResourceFile resources;
  PortFixture fixture;
  std::unique_ptr<EditorProcess> process;
};

TEST_F(DialogTest, EveryItemBecomesItsView) {
  Rect bounds;
  process->GetViewRect(&bounds);
  EXPECT_EQ(bounds.right, 320);
  EXPECT_EQ(bounds.bottom, 200);
  EXPECT_NE(Find<CCustomView>("Back"), nullptr);
  EXPECT_NE(Find<CSliderControlEditor>("GnSl"), nullptr);
  EXPECT_NE(Find<CDialControlEditor>("ToDl"), nullptr);
  EXPECT_NE(Find<CTextPopupControlEditor>("ShPp"), nullptr);
  EXPECT_NE(Find<CRadioGroupControlEditor>("InRg"), nullptr);
  EXPECT_NE(Find<CViewPopupControlEditor>("MxPp"), nullptr);
  EXPECT_NE(Find<CPictureView>("Logo"), nullptr);
  // Items inside an earlier item's rectangle are its children: the texts of the on/off group.
  auto* group = Find<CRadioGroupControlEditor>("InRg");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetFirstChild()->GetID(), KovaFourCC("Off "));
  EXPECT_EQ(Find<CStaticTextView>("Titl")->GetText(), "KOVA test module");
  // Each editor is bound to a control view that the port request bound to the process.
  auto* slider = Find<CSliderControlEditor>("GnSl");
  auto* bound = dynamic_cast<CProcessControlView*>(slider->BoundView());
  ASSERT_NE(bound, nullptr);
  EXPECT_EQ(bound->BoundIndex(), 2);
  std::int32_t index = 0;
  process->GetControlAtPoint(P(40, 100), &index);
  EXPECT_EQ(index, 2);
  process->GetControlAtPoint(P(5, 5), &index);
  EXPECT_EQ(index, 0);
}

TEST_F(DialogTest, DrawsEveryKindOntoThePort) {
  Draw();
  EXPECT_TRUE(DrewText("KOVA test module"));
  EXPECT_TRUE(DrewText("Gain"));
  EXPECT_TRUE(DrewText("0.0 dB"));  // the gain's value text
  EXPECT_TRUE(DrewText("2"));       // the shape popup shows the current step
  EXPECT_TRUE(DrewText("Off"));
  int pictures = 0, icons = 0, controls = 0, ovals = 0;
  for (const auto& op : zellext::DrawOps()) {
    pictures += op.ordinal == 259;
    icons += op.ordinal == 707;
    controls += op.ordinal == 630;
    ovals += op.ordinal == 645;
  }
  EXPECT_EQ(pictures, 2);
  EXPECT_EQ(icons, 1);
  EXPECT_EQ(controls, 1);
  EXPECT_EQ(ovals, 1);
  // The gain sits in the middle: 20 x 120 gives a 15-pixel thumb and 105 pixels of travel, and
  // 0x4000 * 105 / 0x7FFF = 52.
  auto* slider = Find<CSliderControlEditor>("GnSl");
  const Rect thumb = slider->Thumb()->Bounds();
  EXPECT_EQ(thumb.top, 168 - 52 - 15);
  const kit::Image& image = zellext::PortImage(fixture.port);
  // The picture's glowing centre.
  EXPECT_GT(image.pixel(285, 52).red, 200);
  const char* out = std::getenv("VIEWS_SNAPSHOT_DIR");
  if (out) tools::writePng(std::filesystem::path(out) / "test-module-view.png", image);
}

TEST_F(DialogTest, DraggingTheSliderSetsTheProcessControl) {
  auto* slider = Find<CSliderControlEditor>("GnSl");
  const Rect thumb = slider->Thumb()->Bounds();
  const Point start = P(40, (thumb.top + thumb.bottom) / 2);
  zellext::QueueDrag(start, P(40, start.v - 20), 4);
  EventRecord down = MouseDownAt(start);
  process->ViewMouseDown(&down);
  // 105 pixels of travel over the whole range: 20 pixels up from the middle.
  EXPECT_EQ(Value(2), IndexToControl(ControlToIndex(0, 0, 105) + 20, 0, 105));
  EXPECT_EQ(process->touches, std::vector<std::int32_t>{2});
  EXPECT_LT(slider->Thumb()->Bounds().top, thumb.top);
  // The value text follows.
  Draw();
  EXPECT_FALSE(DrewText("0.0 dB"));
}

TEST_F(DialogTest, RadioGroupClickSwitchesTheOnOffControl) {
  fixture.Click(P(225, 97));
  EventRecord down = MouseDownAt(P(225, 97));
  process->ViewMouseDown(&down);
  EXPECT_EQ(Value(5), kControlMax);
  fixture.Click(P(190, 97));
  down = MouseDownAt(P(190, 97));
  process->ViewMouseDown(&down);
  EXPECT_EQ(Value(5), kControlMin);
}

TEST_F(DialogTest, TypedValueReachesTheControlThroughTheKeyRequest) {
  fixture.Click(P(40, 180));
  EventRecord down = MouseDownAt(P(40, 180));
  process->ViewMouseDown(&down);
  auto* editor = Find<CTextControlEditor>("GnTx");
  ASSERT_TRUE(editor->IsEditing());
  std::uint8_t handled = 0;
  for (char c : std::string("-6")) {
    EventRecord key = KeyEvent(c);
    process->ViewKeyDown(&key, &handled);
    EXPECT_EQ(handled, 1) << c;
  }
  EventRecord enter = KeyEvent(13);
  process->ViewKeyDown(&enter, &handled);
  EXPECT_FALSE(editor->IsEditing());
  char text[64] = {};
  process->GetControlValueText(2, Value(2), text, 63);
  EXPECT_STREQ(text, "-6.0 dB");
}

TEST_F(DialogTest, TextPopupChoosesAStep) {
  auto* popup = Find<CTextPopupControlEditor>("ShPp");
  ASSERT_NE(popup, nullptr);
  // Press on the popup, move down onto the first item of the menu, release there.
  const Point press = P(200, 55);
  zellext::SetMousePosition(press, true);
  const zellext::MouseSample hold[] = {{press, true}};
  zellext::QueueMouse(hold);
  // The menu opens with the current (third) item beside the press point; its first item lies two
  // item heights above.
  std::vector<zellext::MouseSample> moves;
  Point target = P(215, 55);
  moves.push_back({target, true});
  EventRecord down = MouseDownAt(press);
  const std::int16_t itemHeight = [&] {
    FontInfo info;
    ZX_SetPort(fixture.port);
    ZX_TextFont(3);
    ZX_TextSize(9);
    ZX_TextFace(1);
    ZX_GetFontInfo(&info);
    ZX_TextFace(0);
    return static_cast<std::int16_t>(info.ascent + info.descent + 4);
  }();
  target.v = static_cast<std::int16_t>(55 - 2 * itemHeight);
  moves.push_back({target, true});
  moves.push_back({target, false});
  zellext::QueueMouse(moves);
  process->ViewMouseDown(&down);
  EXPECT_EQ(ControlToIndex(Value(4), 0, 2), 0);
  EXPECT_EQ(popup->ItemHeight(), itemHeight);
}

TEST_F(DialogTest, ControlSurfaceHighlightReachesTheBoundView) {
  auto* view = dynamic_cast<CProcessControlView*>(Find<CSliderControlEditor>("GnSl")->BoundView());
  ASSERT_NE(view, nullptr);
  view->SetControlHighlightValues(2, 0, "surface");
  process->SetControlHighlightValue(2, 1, 7);
  std::int16_t on = 0, colour = -1, value = 0;
  process->GetControlHighlight(2, &on, &colour);
  EXPECT_EQ(on, 1);
  EXPECT_EQ(colour, 2);  // kept
  char text[256];
  view->GetControlHighlight(&colour, &value, text);
  EXPECT_EQ(value, 7);
  EXPECT_STREQ(text, "surface");
  // A control without a bound view answers off.
  process->GetControlHighlight(1, &on, &colour);
  EXPECT_EQ(on, 0);
}

TEST(PopupPlacementTest, FitMovesTheMenuOntoTheScreen) {
  const Rect screen = R(5, 5, 1275, 1019);
  const struct {
    Rect menu;
    std::int16_t flags;
    Rect placed;
  } cases[] = {
      {R(1260, 100, 1300, 200), 3, R(1235, 100, 1275, 200)},
      {R(-20, 1000, 20, 1100), 3, R(5, 919, 45, 1019)},
      {R(-20, 1000, 20, 1100), 2, R(-20, 919, 20, 1019)},
      {R(0, 0, 2000, 50), 3, R(0, 0, 2000, 50)},  // wider than the screen: no fit at all
  };
  for (const auto& c : cases) {
    Rect menu = c.menu;
    FitMenuRect(&menu, screen, c.flags);
    EXPECT_EQ(menu.left, c.placed.left);
    EXPECT_EQ(menu.top, c.placed.top);
    EXPECT_EQ(menu.right, c.placed.right);
    EXPECT_EQ(menu.bottom, c.placed.bottom);
  }
  Rect inner;
  EXPECT_EQ(MenuArrows(R(0, -10, 50, 300), R(0, 0, 50, 200), &inner), kArrowTop | kArrowBottom);
  EXPECT_EQ(inner.top, 12);
  EXPECT_EQ(inner.bottom, 188);
}

}  // namespace

namespace {

// A text popup over a control with more steps than fit on the screen.
struct LongPopup {
  LongPopup() {
    const Rect all = viewtest::R(0, 0, 200, 100);
    root.SetBounds(&all);
    auto* view = new hostlib::CControlView;
    view->SetID(KovaFourCC("Long"));
    view->SetNumSteps(200);
    root.AddSubView(view, false);
    popup = new hostlib::CTextPopupControlEditor;
    const Rect area = viewtest::R(10, 10, 80, 28);
    popup->SetBounds(&area);
    popup->SetBoundViewId(KovaFourCC("Long"));
    root.AddSubView(popup, false);
    popup->Open();
    root.Opened();
    ZX_SetPort(fixture.port);
  }
  ~LongPopup() {
    ZX_SetPort(nullptr);
    hostlib::FlushInvalidViews(nullptr, nullptr);
  }
  int Pauses() const {
    int pauses = 0;
    for (const auto& op : zellext::DrawOps())
      if (op.ordinal == 626 && op.value == 10) ++pauses;
    return pauses;
  }

  viewtest::PortFixture fixture;
  hostlib::CCustomView root;
  hostlib::CTextPopupControlEditor* popup;
};

TEST(TextPopupMenuTest, ArrowStripScrollsSlowlyAndBeyondItFast) {
  LongPopup menu;
  Rect frame{};
  std::int16_t item = 1;
  // The pop-up point arrives with its halves swapped: (v = h, h = v).
  menu.popup->MenuMessage(3, &frame, Point{100, 300}, &item);
  ASSERT_TRUE(menu.popup->ArrowFlags() & hostlib::kArrowBottom);
  EXPECT_EQ(frame.bottom, menu.popup->MenuFrame().bottom);
  const std::int16_t itemsTop = menu.popup->ItemArea().top;
  zellext::ClearDrawOps();
  const Point onArrow{static_cast<std::int16_t>(frame.bottom - 4), static_cast<std::int16_t>(frame.left + 5)};
  item = 0;
  menu.popup->MenuMessage(1, &frame, onArrow, &item);
  EXPECT_EQ(item, 0);
  EXPECT_EQ(menu.popup->ItemArea().top, itemsTop - 16);
  EXPECT_EQ(menu.Pauses(), 1);
  zellext::ClearDrawOps();
  // Below the frame (the screen area ends 5 pixels above the desktop's edge): more than 12 pixels
  // beyond the visible items.
  const Point below{static_cast<std::int16_t>(frame.bottom + 2), static_cast<std::int16_t>(frame.left + 5)};
  menu.popup->MenuMessage(1, &frame, below, &item);
  EXPECT_EQ(menu.popup->ItemArea().top, itemsTop - 32);
  EXPECT_EQ(menu.Pauses(), 0);
  // A point inside the visible items chooses the item under it.
  const Rect visible = menu.popup->VisibleArea();
  const int middle = (visible.top + visible.bottom) / 2;
  const Point inside{static_cast<std::int16_t>(middle), static_cast<std::int16_t>(visible.left + 5)};
  menu.popup->MenuMessage(1, &frame, inside, &item);
  EXPECT_EQ(item, (middle - menu.popup->ItemArea().top) / menu.popup->ItemHeight() + 1);
}

}  // namespace
