// The preset strip in a headless frame: its controls and the pictures they show, what each one does
// to the program store and the host, the idle timer, and the file dialogs behind the load and save
// buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kit/headless_window.h"
#include "platform/kit/kit.h"
#include "presets/preset_system_editor.h"
#include "presets/strip_controls.h"
#include "tests/presets/byte_builder.h"
#include "tests/presets/test_edition.h"
#include "tests/support/temp_settings.h"

namespace {

namespace fs = std::filesystem;
using presets::StripTag;
using presettest::HostEvent;
using presettest::kParams;
using presettest::kPrograms;
using presettest::readAll;
using presettest::setValueAt;
using presettest::writeAll;
using presettest::TestEdition;

// Both the editor rect and the frame made in open take this size, and the two backgrounds are
// registered at it.
constexpr CCoord kEditorWidth = 460;
constexpr CCoord kEditorHeight = 480;
// Whole-file sizes as the encoders write them for the test edition: a header of 5 bytes, then a
// 24-byte name and values for a preset, or 30 records of 192 bytes for a bank.
constexpr std::size_t kPresetBytes = 197;
constexpr std::size_t kBankBytes = 5765;

// Bank records follow the 4-byte ID and one byte without gaps, so program 12 starts at 5 + 12 ×
// 192 = 2309.
std::size_t bankRecordOffset(int program) {
  return 5 + static_cast<std::size_t>(program) * 192;
}

// An edition's editor reduced to what the strip needs: it makes the frame, then opens the strip.
class StripEditor : public CMyPresetSystemEditor {
 public:
  // The rect is set to the frame's size; the draw log is handed to the frame in open, so every
  // draw of the strip's controls is recorded.
  StripEditor(CPresetSystemEffect* effect, const presets::StripLayout& layout, kit::DrawLog* log, bool makeFrame = true)
      : CMyPresetSystemEditor(effect, layout), log(log), makeFrame(makeFrame) {
    rect.right = static_cast<VstInt16>(kEditorWidth);
    rect.bottom = static_cast<VstInt16>(kEditorHeight);
  }

  // The base open runs first; then, unless makeFrame is false, the frame is created; only after
  // that does the edition's open build the strip, and with no frame it fails.
  bool open(void* parent) override {
    AEffGUIEditor::open(parent);
    if (makeFrame) {
      frame = owned(new CFrame(CRect(0, 0, kEditorWidth, kEditorHeight), parent, this));
      frame->setDrawLog(log);
    }
    return CMyPresetSystemEditor::open(parent);
  }
  // Counted before passing on, so a close whose completion is deferred is counted once for the
  // request and once for the completion.
  void close() override {
    ++closeCalls;
    CMyPresetSystemEditor::close();
  }
  // Counted so the timer test can tell how many times the frame's timer reached idle.
  void idle() override {
    ++idleCalls;
    CMyPresetSystemEditor::idle();
  }
  void openValueEdit(std::int32_t tag) override {}
  void applyValueEdit(std::int32_t tag, const char* text) override {}

  // Sets the folder the dialogs open in; build passes the temporary folder with a trailing slash,
  // which the dialog test expects as initialDirectory.
  void setFolder(std::string folder) { CurrDir = std::move(folder); }

  int idleCalls = 0;
  int closeCalls = 0;

 private:
  kit::DrawLog* log;
  bool makeFrame;
};

// Answers every dialog through a callback, which may act on the editor while the dialog is up.
class CallbackSelector : public presets::FileSelector {
 public:
  // The callback stands in for the dialog, so it runs while the click is still being handled; an
  // empty answer means no file was chosen.
  explicit CallbackSelector(std::function<std::optional<std::string>()> answer) : answer(std::move(answer)) {}
  std::optional<std::string> choose(const presets::FileSelectorRequest&) override { return answer(); }
  void showError(const std::string&, const std::string&) override {}

 private:
  std::function<std::optional<std::string>()> answer;
};

// One film-strip image per resource id, with its number of frames and the height of each frame.
struct FilmStrip {
  std::int32_t id;
  int frames;
  int frameHeight;
};

// Each strip is a pixel taller than its frames need, so a frame height that is not the integer part
// of height / frames shows.
constexpr FilmStrip kFilmStrips[] = {{19997, 5, 14}, {19993, 3, 14}, {19994, 3, 14}, {19990, 3, 10},
                                     {19998, 3, 14}, {19999, 3, 14}, {19899, 3, 10}, {19991, 3, 14},
                                     {19995, 3, 14}, {19992, 3, 14}, {19996, 3, 14}};

class PresetStrip : public testing::Test {
 protected:
  // Registers both backgrounds at the editor's size and every film strip, then builds an editor
  // with the full strip; the images stay registered for as long as resources holds them.
  PresetStrip() {
    for (const std::int32_t background : {19000, 19100})
      resources.push_back(std::make_unique<kit::ScopedResource>(
          background, kit::Image(static_cast<int>(kEditorWidth), static_cast<int>(kEditorHeight))));
    for (const FilmStrip& strip : kFilmStrips)
      resources.push_back(std::make_unique<kit::ScopedResource>(
          strip.id, kit::Image(12, strip.frames * strip.frameHeight + strip.frames - 1)));
    build(presets::kEmberline2Strip);
  }

  // The current edition and its editor are destroyed before the new ones are made, so each call
  // starts from a fresh store; the log is then cleared so that only later events are checked.
  void build(const presets::StripLayout& layout, bool makeFrame = true) {
    effect.reset();
    effect = std::make_unique<TestEdition>(false);
    effect->setEditor(std::make_unique<StripEditor>(effect.get(), layout, &log, makeFrame));
    editor().setFolder(folder.path().string() + "/");
    effect->log.clear();
  }

  // The edition owns the editor; the cast holds because build only installs a StripEditor.
  StripEditor& editor() { return static_cast<StripEditor&>(*effect->getEditor()); }
  kit::HeadlessWindow& window() { return *kit::headlessWindowOf(editor().getFrame()); }
  CFrame& frame() { return *editor().getFrame(); }
  void open() { ASSERT_TRUE(editor().open(kit::headlessParentWindow())); }

  CControl& control(StripTag tag) { return *editor().stripControl(tag); }
  CPoint centreOf(StripTag tag) { return control(tag).getViewSize().getCenter(); }
  void click(StripTag tag, CButtonState buttons = kLButton) { window().click(centreOf(tag), buttons); }
  // (5, 5) lies outside every strip control, all of which sit at y 359 or below, so moving there
  // ends any hover.
  void moveAway() { window().mouseMove(CPoint(5, 5)); }

  // The film-strip frame the control shows after the next redraw.
  int shownFrame(StripTag tag) {
    // Idles the frame so pending redraws are drawn and logged, then takes the control's last
    // bitmap draw: source y over one frame's height gives the frame, e.g. y 28 with height 14 is
    // frame 2; the result is -1 if no bitmap was drawn.
    frame().idle();
    const auto drawn = log.of(&control(tag));
    const auto last = std::find_if(drawn.rbegin(), drawn.rend(),
                                   [](const kit::DrawRecord& r) { return r.kind == kit::DrawRecord::Kind::Bitmap; });
    if (last == drawn.rend()) return -1;
    const auto* strip = dynamic_cast<const IMultiBitmapControl*>(&control(tag));
    return static_cast<int>(last->source.y / strip->getHeightOfOneImage());
  }

  std::string fieldText() { return editor().nameField()->getText(); }
  std::string menuTitle(int entry) { return editor().programMenu()->getEntry(entry)->getTitle(); }
  std::string programName(int program) { return effect->programName(program).data(); }
  std::string inFolder(const std::string& name) const { return (folder.path() / name).string(); }
  // Each stored value is its own file under the edition's settings key, named after the value,
  // e.g. MemoA or DefaultBank.
  fs::path stored(const char* value) const { return settingsRoot.key(presettest::kTestKey) / value; }

  // The menu and the name field agree with the store, entry by entry.
  void expectStripShowsTheStore() {
    // Compares every menu entry's title with the store, then the menu's selection and the field's
    // text with the current program.
    for (int k = 0; k < kPrograms; ++k) EXPECT_EQ(menuTitle(k), programName(k)) << "entry " << k;
    const int current = effect->getCurrentProgramIndex();
    EXPECT_EQ(editor().programMenu()->getCurrentIndex(), current);
    EXPECT_EQ(fieldText(), programName(current));
  }

  testsupport::TempSettingsRoot settingsRoot;
  testsupport::TempDir folder;
  std::vector<std::unique_ptr<kit::ScopedResource>> resources;
  kit::DrawLog log;
  // Declared last, so it is destroyed first, while the draw log and the images its editor uses
  // still exist.
  std::unique_ptr<TestEdition> effect;
};

TEST_F(PresetStrip, EveryControlOfTheFullEditionsStrip) {
  struct Row {
    const char* type;
    std::int32_t tag;
    CRect rect;
    std::int32_t bitmap;
    CCoord frameHeight;  // 0 for the controls drawn on the editor background
  };
  // Rows are listed in the order in which the frame holds its views; the count check below rules
  // out any extra view.
  const Row rows[] = {
      {"CTextEdit", 59, CRect(175, 443.5, 292, 458.5), 19000, 0},
      {"COptionMenu", 71, CRect(293, 444, 305, 458), 19000, 0},
      {"CPresetRockerSwitch", 60, CRect(313, 444, 344, 458), 19997, 14},
      {"CSaveLoadButton", 61, CRect(70, 444, 82, 458), 19993, 14},
      {"CSaveLoadButton", 62, CRect(20, 444, 32, 458), 19994, 14},
      {"CPresetKickButton", 72, CRect(32, 446, 69, 456), 19990, 10},
      {"CSaveLoadButton", 63, CRect(150, 444, 162, 458), 19998, 14},
      {"CSaveLoadButton", 64, CRect(91, 444, 103, 458), 19999, 14},
      {"CPresetKickButton", 73, CRect(103, 446, 150, 456), 19899, 10},
      {"CPresetKickButton", 76, CRect(374, 444, 386, 458), 19991, 14},
      {"CPresetKickButton", 74, CRect(352, 444, 364, 458), 19995, 14},
      {"CPresetKickButton", 77, CRect(417, 444, 429, 458), 19992, 14},
      {"CPresetKickButton", 75, CRect(395, 444, 407, 458), 19996, 14},
  };
  open();
  ASSERT_EQ(frame().getNbViews(), static_cast<std::int32_t>(std::size(rows)));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(testing::Message() << "row " << i << ", tag " << row.tag);
    // Views are fetched by index, so the rows also fix the order in which open adds the controls.
    auto* view = dynamic_cast<CControl*>(frame().getView(static_cast<std::int32_t>(i)));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isTypeOf(row.type));
    EXPECT_EQ(view->getTag(), row.tag);
    EXPECT_EQ(view->getViewSize(), row.rect);
    // Every strip control reports to the editor itself, which is how clicks reach the store.
    EXPECT_EQ(view->getListener(), static_cast<CControlListener*>(&editor()));
    ASSERT_NE(view->getBackground(), nullptr);
    EXPECT_EQ(view->getBackground()->getResourceDescription().id, row.bitmap);
    if (row.frameHeight > 0) {
      const auto* strip = dynamic_cast<const IMultiBitmapControl*>(view);
      ASSERT_NE(strip, nullptr);
      EXPECT_EQ(strip->getHeightOfOneImage(), row.frameHeight);
      // Only the rocker's image holds five frames; every other film strip holds three.
      EXPECT_EQ(strip->getNumSubPixmaps(), row.bitmap == 19997 ? 5 : 3);
    }
  }
  // Of these two kick buttons, the default bank button waits for a double click and the memo
  // recall does not.
  const auto& defaultBank = dynamic_cast<const CPresetKickButton&>(control(presets::kDefaultBankTag));
  const auto& recallA = dynamic_cast<const CPresetKickButton&>(control(presets::kRecallMemoATag));
  EXPECT_TRUE(defaultBank.needsDoubleClick());
  EXPECT_FALSE(recallA.needsDoubleClick());
}

TEST_F(PresetStrip, EachEditionPlacesTheStripItsOwnWay) {
  struct Case {
    const char* label;
    presets::StripLayout layout;
    std::int32_t background;
    std::int32_t nameTag;
    CRect nameRect;
    CRect rockerRect;
    CRect defaultBankRect;
    std::int32_t storeMemoBTag;
    std::int32_t perColumn;
  };
  // The reduced layout sits 84 pixels higher (359.5 against 443.5) and shows 13 menu entries per
  // column; the full and first layouts share positions but differ in background and tags.
  const Case cases[] = {
      {"full", presets::kEmberline2Strip, 19000, 59, CRect(175, 443.5, 292, 458.5), CRect(313, 444, 344, 458),
       CRect(32, 446, 69, 456), 75, 15},
      {"first", presets::kEmberlineStrip, 19100, 67, CRect(175, 443.5, 292, 458.5), CRect(313, 444, 344, 458),
       CRect(32, 446, 69, 456), 83, 15},
      {"reduced", presets::kEmberletStrip, 19100, 66, CRect(175, 359.5, 292, 374.5), CRect(313, 360, 344, 374),
       CRect(32, 362, 69, 372), 82, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    build(c.layout);
    open();
    EXPECT_EQ(editor().nameField()->getTag(), c.nameTag);
    EXPECT_EQ(editor().nameField()->getViewSize(), c.nameRect);
    EXPECT_EQ(editor().nameField()->getBackground()->getResourceDescription().id, c.background);
    EXPECT_EQ(editor().programMenu()->getBackground()->getResourceDescription().id, c.background);
    EXPECT_EQ(editor().programMenu()->getNbItemsPerColumn(), c.perColumn);
    EXPECT_EQ(control(presets::kRockerTag).getViewSize(), c.rockerRect);
    EXPECT_EQ(control(presets::kDefaultBankTag).getViewSize(), c.defaultBankRect);
    EXPECT_EQ(control(presets::kStoreMemoBTag).getTag(), c.storeMemoBTag);
  }
}

TEST_F(PresetStrip, NameFieldAndMenuShowTheCurrentProgramOverTheBackground) {
  // Selected before open, so the field and the menu must take program 29 from the store when the
  // strip is built.
  effect->selectProgram(29);
  open();
  const CTextEdit& field = *editor().nameField();
  EXPECT_STREQ(field.getText(), "The last factory program");
  EXPECT_EQ(field.getBackOffset(), CPoint(175, 443.5)) << "shows the part of the background it covers";
  EXPECT_EQ(field.getBackColor(), MakeCColor(209, 227, 238, 255));
  EXPECT_EQ(field.getFontColor(), MakeCColor(36, 36, 32, 255));
  EXPECT_EQ(field.getFrameColor(), MakeCColor(36, 36, 32, 255));
  EXPECT_EQ(field.getFont()->getSize(), 11);
  EXPECT_EQ(field.getHoriAlign(), kCenterText);
  EXPECT_EQ(field.getStyle(), 0);

  const COptionMenu& menu = *editor().programMenu();
  EXPECT_EQ(menu.getStyle(), 0x1E00);
  EXPECT_EQ(menu.getBackOffset(), CPoint(293, 444));
  ASSERT_EQ(menu.getNbEntries(), kPrograms);
  EXPECT_EQ(menuTitle(0), "Factory 0");
  EXPECT_EQ(menu.getCurrentIndex(), 29);
  frame().idle();
  EXPECT_TRUE(log.of(&menu).empty()) << "the menu draws nothing";
}

TEST_F(PresetStrip, OpenNeedsAFrameAndAnEffect) {
  // The frame-less editor: the base open runs but no frame is made, so the strip must refuse to
  // open and create neither controls nor a timer.
  build(presets::kEmberline2Strip, false);
  EXPECT_FALSE(editor().open(kit::headlessParentWindow()));
  EXPECT_EQ(editor().nameField(), nullptr);
  EXPECT_FALSE(editor().isIdleTimerRunning());

  // An editor with no effect still gets a frame from the override, but open refuses and adds no
  // view to it.
  StripEditor orphan(nullptr, presets::kEmberline2Strip, &log);
  EXPECT_FALSE(orphan.open(kit::headlessParentWindow()));
  EXPECT_EQ(orphan.getFrame()->getNbViews(), 0);
  EXPECT_FALSE(orphan.isIdleTimerRunning());
}

TEST_F(PresetStrip, CloseAndReopenShowTheCurrentProgram) {
  effect->selectProgram(5);
  open();
  EXPECT_EQ(fieldText(), "Factory 5");
  EXPECT_EQ(editor().programMenu()->getCurrentIndex(), 5);

  // Close drops the frame, every pointer to the strip's controls and the idle timer.
  editor().close();
  EXPECT_EQ(editor().getFrame(), nullptr);
  EXPECT_FALSE(editor().isOpen());
  EXPECT_EQ(editor().nameField(), nullptr);
  EXPECT_EQ(editor().programMenu(), nullptr);
  EXPECT_EQ(editor().stripControl(presets::kRockerTag), nullptr);
  EXPECT_FALSE(editor().isIdleTimerRunning());

  // While closed, the decoders and the host's renames find no strip to update.
  effect->selectProgram(12);
  // These calls run with no strip open, so on reopen the strip must read what they changed from
  // the store.
  effect->setCurrentProgramName("Renamed twelve");
  editor().recallMemoA();
  editor().showProgramName("Renamed twelve");

  open();
  EXPECT_TRUE(editor().isOpen());
  EXPECT_EQ(fieldText(), "Renamed twelve");
  EXPECT_EQ(editor().programMenu()->getCurrentIndex(), 12);
  EXPECT_EQ(menuTitle(12), "Renamed twelve");
  // The same 13 controls as on a first open, so the close left none behind.
  EXPECT_EQ(frame().getNbViews(), 13);
}

TEST_F(PresetStrip, TheHostsRenameShowsInFieldAndMenu) {
  effect->selectProgram(4);
  open();
  char name[] = "From the host";
  // The host renames current program 4; the field and that one menu entry change, and the other
  // entries keep their names.
  effect->setProgramName(name);
  EXPECT_EQ(fieldText(), "From the host");
  EXPECT_EQ(menuTitle(4), "From the host");
  EXPECT_EQ(menuTitle(3), "Factory 3");
}

TEST_F(PresetStrip, TheTimerDrivesIdleEvery50Milliseconds) {
  open();
  EXPECT_TRUE(editor().isIdleTimerRunning());
  // Nothing fires before the first 50 ms have passed.
  window().advance(49);
  EXPECT_EQ(editor().idleCalls, 0);
  window().advance(1);
  EXPECT_EQ(editor().idleCalls, 1);
  // 250 ms in all give 250 / 50 = 5 calls.
  window().advance(200);
  EXPECT_EQ(editor().idleCalls, 5);

  // The shared pointer keeps the closed frame alive, so its timer queue can still be checked.
  const SharedPointer<CFrame> oldFrame(editor().getFrame());
  const auto oldTimers = oldFrame->getTimerQueue();
  editor().close();
  EXPECT_FALSE(oldTimers->nextDue().has_value()) << "no timer left on the closed frame";
  // Firing whatever is left on the old queue adds no idle call.
  oldTimers->fireDue();
  EXPECT_EQ(editor().idleCalls, 5);

  open();
  window().advance(50);
  // A timer left over from the first open would have made this 7.
  EXPECT_EQ(editor().idleCalls, 6) << "one timer after reopening, not two";
}

TEST_F(PresetStrip, TheDestructorStopsTheTimer) {
  open();
  // The kept frame outlives the edition, whose destruction must still stop the timer and close the
  // frame.
  const SharedPointer<CFrame> kept(editor().getFrame());
  const auto timers = kept->getTimerQueue();
  ASSERT_TRUE(timers->nextDue().has_value());
  effect.reset();
  EXPECT_FALSE(timers->nextDue().has_value());
  EXPECT_FALSE(kept->isOpen());
}

TEST_F(PresetStrip, KickButtonsShowHoverAndPress) {
  open();
  const StripTag memo = presets::kRecallMemoATag;
  // Frames 0, 1 and 2 are rest, hover and pressed; the value is 1 only while the button is held
  // down.
  EXPECT_EQ(shownFrame(memo), 0);
  window().mouseMove(centreOf(memo));
  EXPECT_EQ(shownFrame(memo), 1);
  window().mouseDown(centreOf(memo));
  EXPECT_EQ(shownFrame(memo), 2);
  EXPECT_EQ(control(memo).getValue(), 1.0f);
  window().mouseMove(CPoint(300, 300), kLButton);
  EXPECT_EQ(shownFrame(memo), 2) << "a drag keeps the press";
  window().mouseUp(centreOf(memo));
  // After the release the pointer is still over the button, so it shows hover, not rest.
  EXPECT_EQ(shownFrame(memo), 1);
  EXPECT_EQ(control(memo).getValue(), 0.0f);
  moveAway();
  EXPECT_EQ(shownFrame(memo), 0);

  // A default button is pressed by a double click only.
  const StripTag bank = presets::kDefaultBankTag;
  // A plain press on a default button shows only hover; kDoubleClick with kLButton is what presses
  // it.
  window().mouseDown(centreOf(bank));
  EXPECT_EQ(shownFrame(bank), 1);
  window().mouseUp(centreOf(bank));
  window().mouseDown(centreOf(bank), kLButton | kDoubleClick);
  EXPECT_EQ(shownFrame(bank), 2);
  window().mouseUp(centreOf(bank));
  EXPECT_EQ(shownFrame(bank), 1);
}

TEST_F(PresetStrip, KickAndSaveLoadButtonsTakeNoKeys) {
  open();
  for (const StripTag tag : {presets::kRecallMemoATag, presets::kDefaultBankTag, presets::kLoadPresetTag}) {
    SCOPED_TRACE(tag);
    // Focus is set directly; neither Return nor Space acts, so no dialog opens and no memo file is
    // written.
    ASSERT_TRUE(frame().setFocusView(&control(tag)));
    EXPECT_EQ(window().pressKey(VKEY_RETURN), kKeyNotHandled);
    EXPECT_EQ(window().pressKey(VKEY_SPACE), kKeyNotHandled);
  }
  EXPECT_TRUE(window().fileRequests().empty());
  EXPECT_FALSE(fs::exists(stored("MemoA")));
}

TEST_F(PresetStrip, SaveLoadButtonsShowPressedWhileTheDialogRuns) {
  open();
  const StripTag load = presets::kLoadPresetTag;
  int duringDialog = -1;
  // The callback records the frame shown while the dialog runs, then cancels.
  editor().setFileSelector(std::make_shared<CallbackSelector>([&]() -> std::optional<std::string> {
    duringDialog = shownFrame(load);
    return std::nullopt;
  }));
  EXPECT_EQ(shownFrame(load), 0);
  window().mouseMove(centreOf(load));
  EXPECT_EQ(shownFrame(load), 1);
  click(load);
  EXPECT_EQ(duringDialog, 2);
  // After the dialog the value is back at 0, and since the pointer is still over the button it
  // shows hover.
  EXPECT_EQ(control(load).getValue(), 0.0f);
  EXPECT_EQ(shownFrame(load), 1);
  moveAway();
  EXPECT_EQ(shownFrame(load), 0);
}

TEST_F(PresetStrip, RockerShowsHoverSideAndPush) {
  open();
  const StripTag rocker = presets::kRockerTag;
  // The rocker spans x 313 to 344, centre 328.5; 320 lies in its left half and 336 in its right.
  const CPoint left(320, 451);
  const CPoint right(336, 451);
  struct Step {
    const char* label;
    std::function<void()> act;
    int frame;
  };
  // Frames: 0 at rest, 1 and 2 for hover over the left and right halves, 3 and 4 for a push on the
  // left and right.
  const Step steps[] = {
      {"at rest", [] {}, 0},
      {"over the left half", [&] { window().mouseMove(left); }, 1},
      {"over the right half", [&] { window().mouseMove(right); }, 2},
      {"pushed right", [&] { window().mouseDown(right); }, 4},
      {"let go", [&] { window().mouseUp(right); }, 2},
      {"back over the left half", [&] { window().mouseMove(left); }, 1},
      {"pushed left", [&] { window().mouseDown(left); }, 3},
      {"let go on the left", [&] { window().mouseUp(left); }, 1},
      {"left", [&] { moveAway(); }, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.label);
    step.act();
    EXPECT_EQ(shownFrame(rocker), step.frame);
  }
}

TEST_F(PresetStrip, RockerStepsThroughTheProgramsWithoutWrapping) {
  struct Case {
    int from;
    CCoord x;
    int to;
  };
  // Right at 29 stays at 29 and left at 0 stays at 0, so stepping stops at both ends; a click on
  // the exact centre steps right, from 7 to 8.
  const Case cases[] = {{29, 336, 29}, {29, 320, 28}, {0, 320, 0}, {7, 328.5, 8}};  // 328.5: the centre
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " at x " << c.x);
    effect->selectProgram(c.from);
    effect->log.clear();
    window().click(CPoint(c.x, 451));
    EXPECT_EQ(effect->getCurrentProgramIndex(), c.to);
    EXPECT_EQ(fieldText(), programName(c.to));
    EXPECT_EQ(editor().programMenu()->getCurrentIndex(), c.to);
    // Applied even when it stays, then the host is asked to refresh.
    auto expected = presettest::programApplied(*effect, c.to);
    expected.push_back({HostEvent::Kind::UpdateDisplay});
    EXPECT_EQ(effect->log, expected);
    // The rocker's value drops back to 0 after every click.
    EXPECT_EQ(control(presets::kRockerTag).getValue(), 0.0f);
  }
}

TEST_F(PresetStrip, RockerFollowsTheArrowKeysWhileFocused) {
  open();
  effect->selectProgram(10);
  ASSERT_TRUE(frame().setFocusView(&control(presets::kRockerTag)));
  // Right steps up one and each left steps down one: 10, 11, 10, 9.
  EXPECT_EQ(window().pressKey(VKEY_RIGHT), kKeyHandled);
  EXPECT_EQ(effect->getCurrentProgramIndex(), 11);
  window().pressKey(VKEY_LEFT);
  window().pressKey(VKEY_LEFT);
  EXPECT_EQ(effect->getCurrentProgramIndex(), 9);
  EXPECT_EQ(fieldText(), "Factory 9");
  // With Shift held the key is passed on and the program stays at 9.
  EXPECT_EQ(window().pressKey(VKEY_LEFT, MODIFIER_SHIFT), kKeyNotHandled);
  EXPECT_EQ(effect->getCurrentProgramIndex(), 9);
}

TEST_F(PresetStrip, DefaultButtonsStoreOnADoubleClickAndDeleteWithControl) {
  struct Case {
    StripTag tag;
    const char* value;
    std::function<std::vector<std::uint8_t>()> blob;
  };
  // Each default button stores the editor's own encoding: the whole bank for the bank button, the
  // current program for the preset button.
  const Case cases[] = {{presets::kDefaultBankTag, "DefaultBank", [&] { return editor().encodeBank(); }},
                        {presets::kDefaultPresetTag, "DefaultPreset", [&] { return editor().encodePreset(); }}};
  open();
  effect->selectProgram(6);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    click(c.tag);
    EXPECT_FALSE(fs::exists(stored(c.value))) << "a single click does nothing";
    click(c.tag, kLButton | kDoubleClick);
    EXPECT_EQ(readAll(stored(c.value)), c.blob());
    // A later single click neither writes nor deletes; Control together with a double click
    // deletes the stored file.
    click(c.tag);
    EXPECT_TRUE(fs::exists(stored(c.value)));
    click(c.tag, kLButton | kDoubleClick | kControl);
    EXPECT_FALSE(fs::exists(stored(c.value)));
  }
}

TEST_F(PresetStrip, MemoButtonsStoreAndRecallTheCurrentProgram) {
  struct Case {
    StripTag store;
    StripTag recall;
    const char* value;
  };
  const Case cases[] = {{presets::kStoreMemoATag, presets::kRecallMemoATag, "MemoA"},
                        {presets::kStoreMemoBTag, presets::kRecallMemoBTag, "MemoB"}};
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    effect->selectProgram(5);
    click(c.store);
    // The memo file holds the encoding of program 5, the current one when store was clicked.
    EXPECT_EQ(readAll(stored(c.value)), editor().encodePreset());
    effect->selectProgram(8);
    // Recall writes the memo into current program 8: its name and values become program 5's, with
    // parameter 17 checked as an example, and the field and menu follow.
    click(c.recall);
    EXPECT_EQ(programName(8), "Factory 5");
    EXPECT_EQ(effect->programValue(8, 17), presettest::factoryValue(5, 17));
    EXPECT_EQ(fieldText(), "Factory 5");
    EXPECT_EQ(menuTitle(8), "Factory 5");
    // Program 8 gets its own name back before the next memo case.
    effect->setCurrentProgramName("Factory 8");
  }
}

TEST_F(PresetStrip, LoadAndSaveClicksOpenTheKitsDialog) {
  using Style = kit::FileSelectorRequest::Style;
  struct Case {
    const char* label;
    StripTag tag;
    CButtonState buttons;
    const char* title;
    Style style;
    CFileExtension type;
  };
  const CFileExtension preset{"VOQ Preset", "voq"};
  const CFileExtension bank{"VOQ Bank", "vqb"};
  // A right click on a load button asks for the reversed read, shown by the dialog's title; Shift
  // with the right button gives the plain load, and save buttons ignore the right button.
  const Case cases[] = {
      {"load preset", presets::kLoadPresetTag, kLButton, "Load preset", Style::Open, preset},
      {"load preset, right", presets::kLoadPresetTag, kRButton, "Load preset (endian-reversed)", Style::Open, preset},
      {"load preset, Shift right", presets::kLoadPresetTag, kRButton | kShift, "Load preset", Style::Open, preset},
      {"load bank", presets::kLoadBankTag, kLButton, "Load bank", Style::Open, bank},
      {"load bank, right", presets::kLoadBankTag, kRButton, "Load bank (endian-reversed)", Style::Open, bank},
      {"load bank, Shift right", presets::kLoadBankTag, kRButton | kShift, "Load bank", Style::Open, bank},
      {"save preset", presets::kSavePresetTag, kLButton, "Save preset", Style::Save, preset},
      {"save preset, right", presets::kSavePresetTag, kRButton, "Save preset", Style::Save, preset},
      {"save bank", presets::kSaveBankTag, kLButton, "Save bank", Style::Save, bank},
      {"save bank, right", presets::kSaveBankTag, kRButton, "Save bank", Style::Save, bank},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::size_t before = window().fileRequests().size();
    click(c.tag, c.buttons);
    // Exactly one dialog request per click.
    ASSERT_EQ(window().fileRequests().size(), before + 1);
    const kit::FileSelectorRequest& request = window().fileRequests().back();
    EXPECT_EQ(request.title, c.title);
    EXPECT_EQ(request.style, c.style);
    EXPECT_EQ(request.initialDirectory, folder.path().string() + "/");
    EXPECT_EQ(request.extensions, std::vector<CFileExtension>{c.type});
    EXPECT_FALSE(request.multipleFiles);
    // Only save dialogs carry a default extension, and it is the same file type the dialog lists.
    if (c.style == Style::Save) {
      EXPECT_EQ(request.defaultExtension, c.type);
    }
  }
  EXPECT_TRUE(fs::is_empty(folder.path())) << "every dialog was cancelled";
  // A middle click opens nothing.
  click(presets::kLoadPresetTag, kMButton);
  // Still one request per case and none for the middle click.
  EXPECT_EQ(window().fileRequests().size(), std::size(cases));
}

// The user who picked a file the save cannot write learns it from a message on the editor's window.
TEST_F(PresetStrip, FailedSavesShowAMessage) {
  struct Case {
    StripTag tag;
    const char* title;
    const char* what;
  };
  const Case cases[] = {{presets::kSavePresetTag, "Save preset", "preset"}, {presets::kSaveBankTag, "Save bank", "bank"}};
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const std::size_t before = window().shownMessages().size();
    // The path lies in a subfolder that does not exist, so the write fails; both cases use the
    // same target.
    const std::string target = inFolder("absent/x.vqb");
    window().scriptFileChoice({target});
    click(c.tag);
    ASSERT_EQ(window().shownMessages().size(), before + 1);
    // The message uses the dialog's title as its title and names the kind of file and the full
    // path.
    EXPECT_EQ(window().shownMessages().back(),
              (kit::MessageRequest{c.title, "The " + std::string(c.what) + " could not be saved to " + target + "."}));
    // A save that succeeds says nothing.
    window().scriptFileChoice({inFolder("saved.vqb")});
    click(c.tag);
    EXPECT_EQ(window().shownMessages().size(), before + 1);
    EXPECT_TRUE(fs::exists(folder.path() / "saved.vqb"));
  }
}

TEST_F(PresetStrip, PresetRoundTripThroughTheDialog) {
  open();
  effect->selectProgram(3);
  effect->setCurrentProgramName("Round trip");
  window().scriptFileChoice({inFolder("trip.voq")});
  // Saving writes the 197-byte file and keeps only the file name as the current preset file.
  click(presets::kSavePresetTag);
  const auto file = readAll(folder.path() / "trip.voq");
  EXPECT_EQ(file.size(), kPresetBytes);
  EXPECT_EQ(editor().currentPresetFile(), "trip.voq");

  effect->selectProgram(4);
  window().scriptFileChoice({inFolder("trip.voq")});
  click(presets::kLoadPresetTag);
  // A load dialog offers no default file name.
  EXPECT_EQ(window().fileRequests().back().defaultSaveName, "");
  EXPECT_EQ(programName(4), "Round trip");
  for (int i = 0; i < kParams; ++i) EXPECT_EQ(effect->programValue(4, i), presettest::factoryValue(3, i)) << i;
  EXPECT_EQ(fieldText(), "Round trip");
  EXPECT_EQ(menuTitle(4), "Round trip");

  // Values written in the other byte order under a native ID load right with a right click.
  auto swapped = file;
  // Reverses each 4-byte word from byte 29 on, which is every value after the 4-byte ID, the
  // single byte and the 24-byte name; the ID stays in native order, so the right click's reversed
  // read undoes the swap.
  for (std::size_t at = 29; at < swapped.size(); at += 4) std::reverse(swapped.begin() + at, swapped.begin() + at + 4);
  writeAll(folder.path() / "swapped.voq", swapped);
  effect->selectProgram(9);
  window().scriptFileChoice({inFolder("swapped.voq")});
  click(presets::kLoadPresetTag, kRButton);
  EXPECT_EQ(programName(9), "Round trip");
  for (int i = 0; i < kParams; ++i) EXPECT_EQ(effect->programValue(9, i), presettest::factoryValue(3, i)) << i;
  EXPECT_EQ(window().fileRequests().back().title, "Load preset (endian-reversed)");

  window().scriptFileChoice({inFolder("again.voq")});
  click(presets::kSavePresetTag);
  EXPECT_EQ(window().fileRequests().back().defaultSaveName, "swapped.voq") << "the file last used";
}

TEST_F(PresetStrip, BankRoundTripThroughTheDialog) {
  open();
  window().scriptFileChoice({inFolder("all.vqb")});
  click(presets::kSaveBankTag);
  // The whole bank of 30 programs gives 5765 bytes.
  EXPECT_EQ(readAll(folder.path() / "all.vqb").size(), kBankBytes);

  effect->selectProgram(10);
  effect->setCurrentProgramName("Changed");
  editor().showProgramName("Changed");
  // The menu is confirmed to show the rename before the load, so the load is what brings the
  // factory name back.
  ASSERT_EQ(menuTitle(10), "Changed");
  window().scriptFileChoice({inFolder("all.vqb")});
  click(presets::kLoadBankTag);
  EXPECT_EQ(programName(10), "Factory 10");
  // Loading a bank makes program 0 current and puts every name back on the strip.
  EXPECT_EQ(effect->getCurrentProgramIndex(), 0);
  expectStripShowsTheStore();
  EXPECT_EQ(editor().currentBankFile(), "all.vqb");
}

TEST_F(PresetStrip, ARefusedBankLeavesTheStripShowingTheStore) {
  open();
  auto bank = editor().encodeBank();
  // Every record gets a new name, so any partly applied load would show in the menu titles.
  for (int k = 0; k < kPrograms; ++k) {
    const std::string name = "Bank " + std::to_string(k);
    std::copy(name.begin(), name.end(), bank.begin() + static_cast<long>(bankRecordOffset(k)));
  }
  // Program 12's fourth value, at 2309 + 24 + 12 = 2345, becomes 1.5, outside 0..1, and the whole
  // bank is refused.
  setValueAt(bank, bankRecordOffset(12) + 24 + 4 * 3, 1.5f);
  writeAll(folder.path() / "bad.vqb", bank);
  effect->selectProgram(9);
  effect->setCurrentProgramName("Kept");
  const auto before = effect->chunk();

  window().scriptFileChoice({inFolder("bad.vqb")});
  click(presets::kLoadBankTag);
  EXPECT_EQ(effect->chunk().size(), before.size());
  // The chunks before and after the load match from byte 32 on.
  EXPECT_TRUE(std::equal(before.begin() + 32, before.end(), effect->chunk().begin() + 32)) << "no program changed";
  // Even though the load is refused, program 0 ends up current.
  EXPECT_EQ(effect->getCurrentProgramIndex(), 0);
  expectStripShowsTheStore();
  // Program 9 keeps its name although its record comes before the bad one.
  EXPECT_EQ(menuTitle(9), "Kept");
  EXPECT_EQ(menuTitle(12), "Factory 12");
}

// Typed names keep their UTF-8 text and are cut, as names from files are, at 24 bytes without
// splitting a character ("é" is C3 A9, "€" is E2 82 AC).
TEST_F(PresetStrip, TypedNamesKeepUtf8CutTo24BytesOnACharacterBoundary) {
  struct Case {
    const char* label;
    const char* before;
    bool clear;
    const char* typed;
    const char* name;
  };
  // Worked cuts: 23 'a' plus 'é' make 25 bytes, so the 'é' is dropped whole and 23 remain; 21 'a'
  // plus '€' fill exactly 24, so only the '!' goes; a name that already has 24 bytes takes nothing
  // more.
  const Case cases[] = {
      {"thirty characters", "Factory 3", true, "A thirty character long name!!", "A thirty character long "},
      {"typed accents", "Factory 3", true, "Caf\xC3\xA9", "Caf\xC3\xA9"},
      {"accents already there", "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9", false, "!", "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9!"},
      {"a character across the cut", "Factory 3", true, "aaaaaaaaaaaaaaaaaaaaaaa\xC3\xA9", "aaaaaaaaaaaaaaaaaaaaaaa"},
      {"a character ending at the cut", "Factory 3", true, "aaaaaaaaaaaaaaaaaaaaa\xE2\x82\xAC!", "aaaaaaaaaaaaaaaaaaaaa\xE2\x82\xAC"},
      {"a long name that was there", "The last factory program", false, "XY", "The last factory program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    build(presets::kEmberline2Strip);
    effect->selectProgram(3);
    effect->setCurrentProgramName(c.before);
    open();
    effect->log.clear();
    click(presets::kNameFieldTag);
    ASSERT_TRUE(editor().nameField()->isEditingText());
    // 40 backspaces are more than any 24-byte name needs, so the field is empty before typing;
    // without clear, the typed text is added to the old name.
    if (c.clear)
      for (int i = 0; i < 40; ++i) window().pressKey(VKEY_BACK);
    window().typeText(c.typed);
    window().pressKey(VKEY_RETURN);
    EXPECT_FALSE(editor().nameField()->isEditingText());
    EXPECT_EQ(programName(3), c.name);
    EXPECT_EQ(fieldText(), c.name);
    EXPECT_EQ(menuTitle(3), c.name);
    // A typed name only asks the host to refresh; no program is applied.
    EXPECT_EQ(effect->log, (std::vector<HostEvent>{{HostEvent::Kind::UpdateDisplay}}));
  }
}

TEST_F(PresetStrip, AMenuPickAppliesTheProgramAndShowsItsName) {
  effect->selectProgram(2);
  open();
  effect->log.clear();
  // The menu's answer is scripted before the click that opens the popup.
  window().scriptMenuChoice(7);
  click(presets::kProgramMenuTag);

  ASSERT_EQ(window().menuRequests().size(), 1u);
  const kit::PopupMenuRequest& request = window().menuRequests()[0];
  // The popup request mirrors the menu: 15 entries per column, one entry per program, and the
  // current program checked.
  EXPECT_EQ(request.itemsPerColumn, 15);
  ASSERT_EQ(request.entries.size(), static_cast<std::size_t>(kPrograms));
  EXPECT_EQ(request.current, 2);
  EXPECT_TRUE(request.entries[2].checked);
  EXPECT_EQ(request.entries[7].title, "Factory 7");

  EXPECT_EQ(effect->getCurrentProgramIndex(), 7);
  EXPECT_EQ(fieldText(), "Factory 7");
  EXPECT_EQ(editor().programMenu()->getCurrentIndex(), 7);
  auto expected = presettest::programApplied(*effect, 7);
  expected.push_back({HostEvent::Kind::UpdateDisplay});
  EXPECT_EQ(effect->log, expected);
}

TEST_F(PresetStrip, NoEditGestureOfTheStripReachesTheHost) {
  open();
  window().scriptMenuChoice(4);
  click(presets::kProgramMenuTag);
  click(presets::kNameFieldTag);
  window().typeText("x");
  window().pressKey(VKEY_RETURN);
  frame().setFocusView(&control(presets::kRockerTag));
  window().pressKey(VKEY_RIGHT);
  // Every strip button gets a double click, which also sets off the default buttons.
  for (const StripTag tag :
       {presets::kRockerTag, presets::kLoadBankTag, presets::kSaveBankTag, presets::kLoadPresetTag,
        presets::kSavePresetTag, presets::kDefaultBankTag, presets::kDefaultPresetTag, presets::kStoreMemoATag,
        presets::kStoreMemoBTag, presets::kRecallMemoATag, presets::kRecallMemoBTag})
    click(tag, kLButton | kDoubleClick);
  for (const HostEvent& event : effect->log) {
    if (event.kind == HostEvent::Kind::BeginEdit || event.kind == HostEvent::Kind::EndEdit) {
      EXPECT_EQ(event.index, 0) << event << ": only selectProgram's own gesture";
    }
  }

  // The edition's own controls still reach the host, for its parameters only.
  struct Case {
    std::int32_t index;
    bool reaches;
  };
  // Indices 0 to kParams - 1 reach the host; kParams, 59 and -1 are dropped.
  const Case cases[] = {{0, true}, {kParams - 1, true}, {kParams, false}, {59, false}, {-1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    effect->log.clear();
    frame().beginEdit(c.index);
    frame().endEdit(c.index);
    const std::vector<HostEvent> gesture{{HostEvent::Kind::BeginEdit, c.index}, {HostEvent::Kind::EndEdit, c.index}};
    EXPECT_EQ(effect->log, c.reaches ? gesture : std::vector<HostEvent>{});
  }
}

TEST_F(PresetStrip, ACloseDuringAFileDialogWaitsUntilTheLoadIsDone) {
  effect->selectProgram(2);
  effect->setCurrentProgramName("Loaded late");
  // Saves program 2 under the name "Loaded late", then renames it, so that only the load can bring
  // that name back.
  writeAll(folder.path() / "late.voq", editor().encodePreset());
  effect->setCurrentProgramName("Before");
  open();
  bool openDuringDialog = false;
  editor().setFileSelector(std::make_shared<CallbackSelector>([&]() -> std::optional<std::string> {
    editor().close();  // the host closes the editor while the dialog is up
    // Records that the close has not yet taken effect: the frame, the field and the timer all
    // still exist.
    openDuringDialog = editor().getFrame() != nullptr && frame().isOpen() && editor().nameField() != nullptr &&
                       editor().isIdleTimerRunning();
    return inFolder("late.voq");
  }));
  // Only the press: the window goes away with the frame while the click is handled.
  window().mouseDown(centreOf(presets::kLoadPresetTag));

  EXPECT_TRUE(openDuringDialog);
  // The load finishes into program 2 before the deferred close completes.
  EXPECT_EQ(programName(2), "Loaded late");
  EXPECT_EQ(editor().getFrame(), nullptr);
  EXPECT_FALSE(editor().isOpen());
  EXPECT_EQ(editor().nameField(), nullptr);
  EXPECT_FALSE(editor().isIdleTimerRunning());
  EXPECT_EQ(editor().closeCalls, 2) << "the host's close, then its completion";

  open();
  // A fresh open shows the name the load wrote.
  EXPECT_EQ(fieldText(), "Loaded late");
}

}  // namespace
