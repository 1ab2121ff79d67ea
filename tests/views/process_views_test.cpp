// The test module's effect built plain and with views: the views are built after PreInit, keys the
// views leave reach the effect, the shared data's highlight requests reach the control views, the
// control-ID query finds bound views, the text field commits only typed text, and the version
// texts of the view language are the module's own.
#include "hostlib/views/process_views.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hostlib/core/host_services.h"
#include "hostlib/views/control_editor.h"
#include "hostlib/views/control_view.h"
#include "hostlib/views/static_text_view.h"
#include "hostlib/views/view_factory.h"
#include "platform/kova/rsr_format.h"
#include "platform/kova/tmx_test.h"
#include "tests/hostprocess/shared_data_service.h"
#include "tests/views/view_test_support.h"
#include "tools/kova/test_module/gain_tone_process.h"
#include "tools/kova/test_module/view_resources.h"

namespace {

using namespace hostlib;
using namespace viewtest;
using kovatestmodule::kGainControl;
using kovatestmodule::kToneControl;

// The test module's effect with what the tests watch: the order of PreInit and the building of
// the views, and the keys that reach the effect's own key handling (it takes 'k').
class WatchedEffect : public kovatestmodule::CGainToneProcess {
 public:
  void PreInit() override {
    calls.push_back("PreInit");
    if (suppressViewsInPreInit) SetViewsSuppressed(true);
  }
  bool HandleKey(EventRecord* event) override {
    const char key = static_cast<char>(event->message & 0xFF);
    keys += key;
    return key == 'k';
  }

  std::vector<std::string> calls;
  std::string keys;
  bool suppressViewsInPreInit = false;
};

class WatchedEffectWithViews : public CViewProcess<WatchedEffect> {
 public:
  CPlugInView* CreateView() override {
    calls.push_back("CreateView");
    return CViewProcess<WatchedEffect>::CreateView();
  }
};

struct Variant {
  const char* name;
  std::function<std::unique_ptr<WatchedEffect>()> make;
};

const Variant kVariants[] = {
    {"plain", [] { return std::make_unique<WatchedEffect>(); }},
    {"with views", [] { return std::make_unique<WatchedEffectWithViews>(); }},
};

CPlugInView* RootOf(WatchedEffect& effect) {
  auto* withViews = dynamic_cast<WatchedEffectWithViews*>(&effect);
  return withViews ? withViews->RootView() : nullptr;
}

class ProcessViewsTest : public ::testing::Test {
 protected:
  ProcessViewsTest() : resources(kovatestmodule::ViewResources()), fixture(320, 200) {}
  ~ProcessViewsTest() override { SetViewsSuppressed(false); }

  // Initialised, given the port and activated, as a host opens the editor.
  std::unique_ptr<WatchedEffect> Open(const Variant& variant) {
    auto effect = variant.make();
    effect->Init();
    effect->SetViewPort(fixture.port);
    effect->ViewActivate();
    return effect;
  }
  static void Close(WatchedEffect& effect) {
    effect.SetViewPort(nullptr);
    effect.Uninit();
  }
  static std::int32_t Value(WatchedEffect& effect, std::int32_t index) {
    std::int32_t value = 0;
    effect.GetControlValue(index, &value);
    return value;
  }
  static std::uint8_t Key(WatchedEffect& effect, char key) {
    EventRecord event = KeyEvent(key);
    std::uint8_t handled = 0xEE;
    effect.ViewKeyDown(&event, &handled);
    return handled;
  }
  void ClickAt(WatchedEffect& effect, Point where) {
    fixture.Click(where);
    EventRecord down = MouseDownAt(where);
    effect.ViewMouseDown(&down);
  }

  ResourceFile resources;
  PortFixture fixture;
};

TEST_F(ProcessViewsTest, PreInitRunsBeforeTheViewsAreBuilt) {
  WatchedEffectWithViews effect;
  effect.Init();
  EXPECT_EQ(effect.calls, (std::vector<std::string>{"PreInit", "CreateView"}));
  EXPECT_NE(effect.RootView(), nullptr);
  effect.Uninit();
  EXPECT_EQ(effect.RootView(), nullptr);

  // A process that switches views off in PreInit (as the adapter's do) gets none.
  WatchedEffectWithViews quiet;
  quiet.suppressViewsInPreInit = true;
  quiet.Init();
  EXPECT_EQ(quiet.calls, std::vector<std::string>{"PreInit"});
  EXPECT_EQ(quiet.RootView(), nullptr);
  Rect untouched{1, 2, 3, 4};
  quiet.GetViewRect(&untouched);
  EXPECT_EQ(untouched.bottom, 3);
  EXPECT_EQ(Key(quiet, 'k'), 1);
  quiet.Uninit();
}

TEST_F(ProcessViewsTest, KeysTheViewsLeaveReachTheEffect) {
  for (const Variant& variant : kVariants) {
    SCOPED_TRACE(variant.name);
    auto effect = Open(variant);
    EXPECT_EQ(Key(*effect, 'k'), 1);
    EXPECT_EQ(Key(*effect, 'x'), 0);
    EXPECT_EQ(effect->keys, "kx");
    Close(*effect);
  }
  // A key the focused text field takes stays with the views.
  auto effect = Open(kVariants[1]);
  ClickAt(*effect, P(40, 180));
  EXPECT_EQ(Key(*effect, '5'), 1);
  EXPECT_EQ(effect->keys, "");
  Close(*effect);
}

// The engine's shared data runs: the highlight requests arrive as 'SETV'/'CHIL' tokens.
class HighlightTokensTest : public ProcessViewsTest {
 protected:
  // The request for one control, as the host's listener hands it to the process's task.
  void QueueHighlight(WatchedEffect& effect, std::int32_t index, std::int16_t on, std::int16_t colour,
                      std::int16_t value, const std::string& text) {
    std::vector<std::uint8_t> token(kSdsTokenMaxBytes, 0);
    std::int32_t nameId = 0;
    effect.GetControlSDSNameID(index, &nameId);
    const std::uint32_t head[] = {static_cast<std::uint32_t>(nameId), KovaFourCC("SETV"), KovaFourCC("CHIL")};
    std::memcpy(token.data(), head, sizeof head);
    std::memcpy(token.data() + 38, &on, 2);
    std::memcpy(token.data() + 40, &value, 2);
    std::memcpy(token.data() + 42, text.data(), std::min<std::size_t>(text.size(), kSdsTokenMaxBytes - 42));
    if (text.size() < 12) std::memcpy(token.data() + 54, &colour, 2);
    // The listener's task value: the process and the control index.
    tasks.push_back(std::make_unique<Task>(Task{&effect, index}));
    TmxTestQueueToken(task, token, tasks.back().get());
  }

  struct Task {
    CProcess* process;
    std::int32_t index;
  };
  hostprocesstest::SharedDataService service;
  QemRef task = service.task;
  std::vector<std::unique_ptr<Task>> tasks;
};

TEST_F(HighlightTokensTest, HighlightRequestsReachTheControlViews) {
  for (const Variant& variant : kVariants) {
    SCOPED_TRACE(variant.name);
    auto effect = Open(variant);
    QueueHighlight(*effect, kGainControl, 0x0101, 3, 9, "Gain");
    effect->Idle();
    std::int16_t on = -1, colour = -1;
    effect->GetControlHighlight(kGainControl, &on, &colour);
    const bool views = RootOf(*effect) != nullptr;
    EXPECT_EQ(on, views ? 1 : 0);
    EXPECT_EQ(colour, views ? 3 : 0);
    if (views) {
      auto* view = dynamic_cast<CControlView*>(RootOf(*effect)->FindSubViewByID(KovaFourCC("Gain")));
      ASSERT_NE(view, nullptr);
      std::int16_t shade = 0, value = 0;
      char text[256] = {};
      view->GetControlHighlight(&shade, &value, text);
      EXPECT_EQ(value, 9);
      EXPECT_STREQ(text, "Gain");
      // Only the low byte of the on word counts.
      QueueHighlight(*effect, kGainControl, 0x0100, 3, 9, "Gain");
      effect->Idle();
      effect->GetControlHighlight(kGainControl, &on, &colour);
      EXPECT_EQ(on, 0);
      // A text without its end is cut at the token's end, never read beyond it.
      QueueHighlight(*effect, kToneControl, 1, 0, 0, std::string(kSdsTokenMaxBytes - 42, 'x'));
      effect->Idle();
      auto* tone = dynamic_cast<CControlView*>(RootOf(*effect)->FindSubViewByID(KovaFourCC("Tone")));
      ASSERT_NE(tone, nullptr);
      tone->GetControlHighlight(&shade, &value, text);
      EXPECT_EQ(std::string(text), std::string(kSdsTokenMaxBytes - 42, 'x'));
    }
    Close(*effect);
  }
}

TEST_F(ProcessViewsTest, ControlIDsComeFromTheControlsThenFromBoundViews) {
  constexpr std::int32_t kBeyondTheControls = 7;
  for (const Variant& variant : kVariants) {
    SCOPED_TRACE(variant.name);
    auto effect = Open(variant);
    std::uint32_t id = 0;
    EXPECT_EQ(effect->GetControlID(kToneControl, &id), 0);
    EXPECT_EQ(id, KovaFourCC("Tone"));
    if (CPlugInView* root = RootOf(*effect)) {
      auto* extra = new CProcessControlView;
      extra->SetID(KovaFourCC("Xtra"));
      root->AddSubView(extra, false);
      extra->BindToProcessControl(effect.get(), kBeyondTheControls, false);
    }
    const bool views = RootOf(*effect) != nullptr;
    EXPECT_EQ(effect->GetControlID(kBeyondTheControls, &id), views ? 0 : kErrControlIndex);
    EXPECT_EQ(id, KovaFourCC(views ? "Xtra" : "NONE"));
    EXPECT_EQ(effect->GetControlID(0, &id), kErrControlIndex);
    EXPECT_EQ(id, KovaFourCC("NONE"));
    Close(*effect);
  }
}

// The Tone field shows its value rounded ("1.23 kHz"); ending the edit without typing must leave
// the value as it was, however the edit ends.
TEST_F(ProcessViewsTest, TextFieldCommitsOnlyTypedText) {
  constexpr std::int32_t kTone = -787349504;
  constexpr char kReturn = 13, kTab = 9, kEnter = 3, kEscape = 27, kUp = 30, kDown = 31;
  struct Case {
    const char* name;
    std::string keys;
  } const cases[] = {
      {"return", {kReturn}},
      {"tab", {kTab}},
      {"enter, then return", {kEnter, kReturn}},
      {"escape", {kEscape}},
      {"up arrow, then return", {kUp, kReturn}},
      {"down arrow, then tab", {kDown, kTab}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto effect = Open(kVariants[1]);
    effect->SetControlValueFromHost(kToneControl, kTone);
    ClickAt(*effect, P(120, 133));
    auto* field = dynamic_cast<CTextControlEditor*>(RootOf(*effect)->FindSubViewByID(KovaFourCC("ToTx")));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->IsEditing());
    std::int32_t expected = kTone;
    for (const char key : c.keys) {
      Key(*effect, key);
      // An arrow steps the value; nothing else may move it.
      if (key == kUp || key == kDown)
        EXPECT_NE(Value(*effect, kToneControl), expected);
      else
        EXPECT_EQ(Value(*effect, kToneControl), expected);
      expected = Value(*effect, kToneControl);
    }
    Close(*effect);
  }
  // Typed text still commits.
  auto effect = Open(kVariants[1]);
  effect->SetControlValueFromHost(kToneControl, kTone);
  ClickAt(*effect, P(120, 133));
  for (const char key : std::string("440\r")) Key(*effect, key);
  char text[64] = {};
  effect->GetControlValueText(kToneControl, Value(*effect, kToneControl), text, 63);
  EXPECT_STREQ(text, "440.0 Hz");
  Close(*effect);
}

// The view language's version texts read the module's own version resource.
TEST_F(ProcessViewsTest, VersionTextsAreTheModulesOwn) {
  const std::string versionFile = GetModulePath(OwnModule()) + ".rsr";
  ASSERT_TRUE(RsrWriteFile(versionFile, {{KovaFourCC("VERS"), 1, "", {3, 0, 1, 0, 4, 0, 1, 0}}}));
  auto effect = Open(kVariants[1]);
  ItemListEntry entry;
  entry.rect = R(0, 0, 100, 20);
  entry.type = kStaticTextItem | kItemDisabled;
  entry.data = "!StaticText(('Vers') (shortVersion \" / \" longVersion))";
  bool recognised = false;
  std::unique_ptr<CPlugInView> view(CreateViewFromDescription(entry, &recognised));
  std::filesystem::remove(versionFile);
  ASSERT_TRUE(recognised);
  auto* text = dynamic_cast<CStaticTextView*>(view.get());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetText(), "3.1.4.1 / 3.1.4.1");
  Close(*effect);
}

}  // namespace
