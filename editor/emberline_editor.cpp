/*
 * Runs the editor window: open builds the frame and both pages from the layout tables, recording
 * each built view by table row and by parameter index, then shows the main page. Parameter changes
 * come back through setParameter, which looks up the index in kMirrorRules to decide what to
 * refresh; changes reported from another thread are parked in atomics and applied on the next idle
 * call. Each idle call also copies the effect's meter hand-off into the meters and LEDs and, every
 * ninth call, updates the hover readout. Control edits travel the other way through valueChanged,
 * and close drops every raw view pointer once the frame is gone.
 */
#include "editor/emberline_editor.h"

#include <atomic>
#include <initializer_list>
#include <string>
#include <utility>

#include "editor/typed_values.h"
#include "resources/emberline2_artwork.h"

namespace emberline2 {

namespace {

using layout::ControlSpec;
using layout::Initial;

// Parameter indices and control tags the editor treats specially; they index kMirrorRules and
// parameterControls, so each must stay below kParameterCount (58).
constexpr std::int32_t kMonoStereo = 2;
constexpr std::int32_t kMeters = 21;
constexpr std::int32_t kFineTune = 24;
constexpr std::int32_t kLeftRight = 30;
constexpr std::int32_t kKnobMode = 48;
constexpr std::int32_t kMeterTag = 25;
constexpr std::int32_t kMainPageSwitchTag = 52;
constexpr std::int32_t kSettingsPageSwitchTag = 53;
constexpr std::int32_t kLeftLedTag = 54;
constexpr std::int32_t kRightLedTag = 55;
constexpr std::int32_t kLatencyAreaTag = 56;
constexpr std::int32_t kChannelSelector = 57;

// What a parameter change does to the controls.
enum class Mirror : std::uint8_t { Nothing, Control, Channel, MeterScale, KnobMode, SwapPage, ResetLeds };

// One rule per parameter index: action picks the branch in setParameter, and the three other
// fields are read only when the action is Mirror::Control.
struct MirrorRule {
  Mirror action = Mirror::Nothing;
  // The readout shows the parameter's display value in this mode; blank leaves the readout alone.
  std::int32_t readoutMode = kReadoutBlank;
  // The parameter's settings display shows its display value.
  bool display = false;
  // The latency depends on the parameter.
  bool latency = false;
};

// Indices never passed to set keep the default rule, so setParameter ignores them (23, 31..42,
// 49..51). For example, index 6 refreshes its control, shows a percent readout and refreshes the
// latency displays.
constexpr std::array<MirrorRule, EmberlineEditor::kParameterCount> kMirrorRules = [] {
  std::array<MirrorRule, EmberlineEditor::kParameterCount> rules{};
  const auto set = [&rules](std::initializer_list<int> indices, MirrorRule rule) {
    for (const int index : indices) rules[static_cast<std::size_t>(index)] = rule;
  };
  set({0, 1}, {.action = Mirror::Control, .latency = true});
  set({kMonoStereo, kLeftRight, kChannelSelector}, {.action = Mirror::Channel});
  set({3, kMeters, 22, 26, 27, 28, 29}, {.action = Mirror::Control});
  set({4, 8, 9, 13, 14}, {.action = Mirror::Control, .readoutMode = kReadoutDecibel});
  set({10, 11}, {.action = Mirror::Control, .readoutMode = kReadoutFrequency});
  set({5, 12}, {.action = Mirror::Control, .readoutMode = kReadoutPercent});
  set({6}, {.action = Mirror::Control, .readoutMode = kReadoutPercent, .latency = true});
  set({7}, {.action = Mirror::Control, .readoutMode = kReadoutPlain});
  set({15, 16, 17, 18, 19, 20, kFineTune, 43, 44, 45, 46, 47}, {.action = Mirror::Control, .display = true});
  set({kMeterTag}, {.action = Mirror::MeterScale});
  set({kKnobMode}, {.action = Mirror::KnobMode});
  set({kMainPageSwitchTag, kSettingsPageSwitchTag}, {.action = Mirror::SwapPage});
  set({kLeftLedTag, kRightLedTag}, {.action = Mirror::ResetLeds});
  return rules;
}();

// Settings the editor keeps to itself (meter preferences, knob mode, the meter scale): the host
// records no automation for them.
constexpr bool isEditorSetting(std::int32_t tag) noexcept {
  // Tags 23..25 and 43..48; for example, tag 45 is an editor setting and tag 42 is not.
  return (tag >= 23 && tag <= 25) || (tag >= 43 && tag <= kKnobMode);
}

// Meters, page switches and LEDs show no parameter of their own under the pointer.
constexpr bool showsParameter(std::int32_t tag) noexcept {
  // A false result makes the hover readout count a miss instead of showing the control.
  return tag != kMeterTag && tag != kMainPageSwitchTag && tag != kSettingsPageSwitchTag && tag != kLeftLedTag &&
         tag != kRightLedTag;
}

// Null when no view was built for the field or the view is not a View.
template <class View>
View* viewAs(const EmberlineEditor& editor, std::string_view field) noexcept {
  return dynamic_cast<View*>(editor.view(field));
}

}  // namespace

EmberlineEditor::EmberlineEditor(effect::EmberlineEffect* effect)
    : CMyPresetSystemEditor(effect), emberline(effect) {
  // Stays 0 until open has built everything; close sets it back to 0.
  emberline->meters().editorOpen.store(0, std::memory_order_relaxed);
  rect = {.top = 0,
          .left = 0,
          .bottom = static_cast<VstInt16>(layout::kEditorRect.bottom),
          .right = static_cast<VstInt16>(layout::kEditorRect.right)};
}

EmberlineEditor::~EmberlineEditor() = default;

void EmberlineEditor::parameterChanged(VstInt32 index, float value) {
  // editorThread holds the constructing thread until open records the host's interface thread.
  if (std::this_thread::get_id() == editorThread.load(std::memory_order_relaxed)) {
    setParameter(index, value);
    return;
  }
  // The range check also keeps the shift below 64 bits.
  if (index < 0 || index >= kParameterCount) return;
  deferredValues[static_cast<std::size_t>(index)].store(value, std::memory_order_relaxed);
  // The release here pairs with the acquire exchange in applyDeferredParameters, so the value
  // stored just before is visible when the bit is seen. Two changes to one index before idle show
  // only the later value.
  deferredIndices.fetch_or(std::uint64_t{1} << index, std::memory_order_release);
}

void EmberlineEditor::applyDeferredParameters() {
  // Taking and clearing all bits at once means a change arriving during the loop waits for the
  // next idle rather than being lost. For pending = 0b101, indices 0 and 2 are applied and the
  // loop stops after the highest set bit.
  std::uint64_t pending = deferredIndices.exchange(0, std::memory_order_acquire);
  for (VstInt32 index = 0; pending != 0; ++index, pending >>= 1)
    if ((pending & 1u) != 0) setParameter(index, deferredValues[static_cast<std::size_t>(index)].load(std::memory_order_relaxed));
}

bool EmberlineEditor::open(void* systemWindow) {
  // The host opens, idles and closes the editor on its interface thread.
  editorThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
  // Any frame left over is closed first.
  if (frame) close();
  // Still open: a file dialog of this editor is up and the close waits for it.
  if (frame) return false;
  AEffGUIEditor::open(systemWindow);
  // The artwork is registered before any bitmap is fetched below.
  registerEmberline2Artwork();

  BitmapSet bitmaps;
  // One context serves every control of both pages; the meter scale flag is read from the effect
  // once, at open.
  ControlContext context{.listener = this,
                         .valueEdit = this,
                         .bitmaps = bitmaps,
                         .meterScaleFlag = emberline->currentWorkingValues().meterScaleFlag};
  CBitmap* background = bitmaps.get(layout::bitmap::kMainBackground);
  frame = owned(new CFrame(layout::kEditorRect, systemWindow, this));
  frame->setBackground(background);

  const auto main = owned(new CViewContainer(layout::kMainPageRect, frame.get(), background));
  const auto settings = owned(
      new CViewContainer(layout::kSettingsPageRect, frame.get(), bitmaps.get(layout::bitmap::kSettingsBackground)));
  // Both pages are built before findDisplayControls, because view() searches both row lists.
  buildPage(*main, layout::mainPageControls(), mainViews, context);
  buildPage(*settings, layout::settingsPageControls(), settingsViews, context);
  mainPageView = main.get();
  settingsPageView = settings.get();
  findDisplayControls();

  shownPageView = main;
  hiddenPageView = settings;
  // This extra reference is the one the frame takes over in addView; shownPageView keeps its own.
  main->remember();
  frame->addView(main.get());
  valueEntry = makeValueEntry(layout::valueEntryField(), context);

  // The preset strip comes after the pages, so it lies above them.
  CMyPresetSystemEditor::open(systemWindow);
  // Calls the base version directly, because this class's override refuses every mode.
  AEffGUIEditor::setKnobMode(parameter(kKnobMode) >= 0.5f ? kLinearMode : kCircularMode);
  emberline->meters().editorOpen.store(1, std::memory_order_relaxed);
  return true;
}

void EmberlineEditor::buildPage(CViewContainer& page, std::span<const ControlSpec> table, std::vector<CView*>& views,
                                ControlContext& context) {
  // Views stay parallel to the table: views[i] belongs to table[i], and it stays null when
  // makeControl builds nothing for that row.
  views.assign(table.size(), nullptr);
  for (std::size_t i = 0; i < table.size(); ++i) {
    const SharedPointer<CView> view = emberline2::makeControl(table[i], context);
    if (!view) continue;
    applyInitialValue(table[i], *view);
    keepParameterView(table[i], *view);
    views[i] = view.get();
    // This reference goes to the page, since the local pointer drops its own at the end of the
    // iteration.
    view->remember();
    page.addView(view.get());
  }
}

void EmberlineEditor::applyInitialValue(const ControlSpec& spec, CView& view) {
  auto* control = dynamic_cast<CControl*>(&view);
  // Views that are not controls (labels, for instance) take no initial value.
  if (control == nullptr) return;
  switch (spec.initial) {
    case Initial::None: return;
    // Normalised and range-limited, unlike the display cases below.
    case Initial::Parameter: control->setValue(parameter(spec.parameter)); return;
    // Displays hold display units, so these bypass the range limit.
    case Initial::DisplayValue: control->setValueUnbounded(displayValue(spec.parameter)); return;
    case Initial::LatencyMs: control->setValueUnbounded(emberline->latencyInMs()); return;
    case Initial::LatencySamples: control->setValueUnbounded(emberline->latencyInSamples()); return;
    case Initial::Fixed: control->setValue(spec.initialValue); return;
  }
}

void EmberlineEditor::keepParameterView(const ControlSpec& spec, CView& view) {
  // Rows without a parameter in 0..57 are not kept. A later row for the same parameter replaces an
  // earlier one of the same kind.
  if (spec.parameter < 0 || spec.parameter >= kParameterCount) return;
  const auto index = static_cast<std::size_t>(spec.parameter);
  // Displays are tested first, so a display goes only into parameterDisplays and never into
  // parameterControls.
  if (auto* display = dynamic_cast<CBackDisplay*>(&view))
    parameterDisplays[index] = display;
  else if (auto* control = dynamic_cast<CControl*>(&view))
    parameterControls[index] = control;
}

// A field with no view leaves its pointer null, and every user checks for null.
void EmberlineEditor::findDisplayControls() {
  meters = {viewAs<CMovieMeter>(*this, "meterLeft"), viewAs<CMovieMeter>(*this, "meterRight")};
  leds = {viewAs<CMovieLED>(*this, "ledLeft"), viewAs<CMovieLED>(*this, "ledRight")};
  readout = viewAs<CCounter>(*this, "readout");
  msDisplay = viewAs<CBackDisplay>(*this, "msDisplay");
  samplesDisplay = viewAs<CBackDisplay>(*this, "samplesDisplay");
}

CView* EmberlineEditor::view(std::string_view field) const noexcept {
  const auto find = [field](std::span<const ControlSpec> table, const std::vector<CView*>& views) -> CView* {
    for (std::size_t i = 0; i < table.size() && i < views.size(); ++i)
      if (table[i].field == field) return views[i];
    return nullptr;
  };
  // The main page is searched first, so a field present on both pages resolves to its main-page
  // view. While closed, both row lists are empty and the result is null.
  if (CView* found = find(layout::mainPageControls(), mainViews)) return found;
  return find(layout::settingsPageControls(), settingsViews);
}

void EmberlineEditor::close() {
  CMyPresetSystemEditor::close();
  // The base close may be put off while a file dialog is up, leaving the frame set. Nothing is
  // released then, and a later call completes the close.
  if (frame) return;
  emberline->meters().editorOpen.store(0, std::memory_order_relaxed);
  hover.reset();
  forgetControls();
  // The frame released the shown page and every view on it; these are the editor's own references.
  hiddenPageView = nullptr;
  shownPageView = nullptr;
  valueEntry = nullptr;
}

// Only forgets pointers; the pages own these views, so nothing is released here.
void EmberlineEditor::forgetControls() noexcept {
  mainPageView = nullptr;
  settingsPageView = nullptr;
  mainViews.clear();
  settingsViews.clear();
  parameterControls.fill(nullptr);
  parameterDisplays.fill(nullptr);
  meters.fill(nullptr);
  leds.fill(nullptr);
  readout = nullptr;
  msDisplay = nullptr;
  samplesDisplay = nullptr;
}

void EmberlineEditor::idle() {
  CMyPresetSystemEditor::idle();
  // Deferred changes are applied even while the settings page is shown; the meters and hover
  // readout run only on the main page.
  applyDeferredParameters();
  if (!frame || !shownPageView || shownPageView.get() != mainPageView) return;

  effect::MeterHandOff& handOff = emberline->meters();
  std::array<float, 2> levels{};
  std::array<float, 2> overs{};
  for (std::size_t c = 0; c < 2; ++c) {
    levels[c] = handOff.level[c].load(std::memory_order_relaxed);
    overs[c] = handOff.overFlag[c].load(std::memory_order_relaxed);
  }
  // Each over is cleared once it has been read, so an LED sees it a single time.
  for (auto& flag : handOff.overFlag) flag.store(0.0f, std::memory_order_relaxed);
  for (std::size_t c = 0; c < 2; ++c) {
    if (meters[c]) meters[c]->setValue(levels[c]);
    if (leds[c]) leds[c]->setValue(overs[c]);
  }

  if (hover.countIdleCall()) showHoveredControl();
}

void EmberlineEditor::showHoveredControl() {
  CPoint where;
  // Only the main page is searched, which matches idle running this only while that page is shown.
  CView* under = frame->getCurrentMouseLocation(where) ? mainPageView->getViewAt(where) : nullptr;
  auto* control = dynamic_cast<CControl*>(under);
  switch (hover.look(control, control != nullptr && showsParameter(control->getTag()))) {
    // Re-mirrors the control's own parameter, which refreshes the readout from the effect's
    // display value. Tags outside 0..57 do nothing in setParameter.
    case HoverReadout::Action::Show: setParameter(control->getTag(), control->getValue()); break;
    case HoverReadout::Action::Blank:
      if (readout) readout->setValue(0.0f, kReadoutBlank);
      break;
    case HoverReadout::Action::None: break;
  }
}

bool EmberlineEditor::setKnobMode(VstInt32) { return false; }

void EmberlineEditor::setParameter(VstInt32 index, float value) {
  if (!frame || index < 0 || index >= kParameterCount) return;
  const auto at = static_cast<std::size_t>(index);
  const MirrorRule& rule = kMirrorRules[at];
  // For example, index 10 takes the Control path: its control is set from parameter(10) and the
  // readout shows the display value in frequency mode.
  switch (rule.action) {
    case Mirror::Nothing: return;
    case Mirror::Control: break;
    case Mirror::Channel:
      // A change to 2, 30 or 57 refreshes the channel selector from parameter 57.
      if (CControl* selector = parameterControls[kChannelSelector]) selector->setValue(parameter(kChannelSelector));
      return;
    case Mirror::MeterScale: {
      const std::int32_t flag = emberline->currentWorkingValues().meterScaleFlag;
      for (CMovieMeter* meter : meters)
        if (meter) meter->setScaleFlag(flag);
      return;
    }
    // Unlike the other branches, this one uses the value passed in.
    case Mirror::KnobMode: applyKnobMode(value); return;
    case Mirror::SwapPage: swapPage(); return;
    case Mirror::ResetLeds:
      for (CMovieLED* led : leds)
        if (led) led->reset();
      return;
  }
  if (CControl* control = parameterControls[at]) control->setValue(parameter(index));
  if (rule.readoutMode != kReadoutBlank && readout) readout->setValue(displayValue(index), rule.readoutMode);
  if (rule.display && parameterDisplays[at]) parameterDisplays[at]->setValueUnbounded(displayValue(index));
  if (rule.latency) updateLatencyDisplays();
}

void EmberlineEditor::applyKnobMode(float value) {
  if (CControl* modeSwitch = parameterControls[kKnobMode]) modeSwitch->setValue(value);
  AEffGUIEditor::setKnobMode(value >= 0.5f ? kLinearMode : kCircularMode);
}

// Settings changes arrive here through tags 52/53 via setParameter.
void EmberlineEditor::swapPage() {
  if (!frame || !shownPageView || !hiddenPageView) return;
  // In the shown page's place, below the preset strip.
  hiddenPageView->remember();
  // The page is inserted just before the shown one, taking its place under the strip; remember
  // supplies the frame's reference.
  frame->addView(hiddenPageView.get(), shownPageView.get());
  std::swap(shownPageView, hiddenPageView);
  // Releasing the frame's reference here leaves the page alive through hiddenPageView.
  frame->removeView(hiddenPageView.get(), true);
}

void EmberlineEditor::valueChanged(CControl* control) {
  CMyPresetSystemEditor::valueChanged(control);
  if (control == nullptr) return;
  const std::int32_t tag = control->getTag();
  const float value = control->getValue();
  // The order of these checks matters. Editor settings (for example tag 24) go to the effect
  // unautomated; tag 56 only runs the latency hook; tag 57 goes through selectChannel.
  if (isEditorSetting(tag)) {
    emberline->setParameter(tag, value);
    control->invalid();
    return;
  }
  if (tag == kLatencyAreaTag) {
    emberline->latencyHook();
    return;
  }
  if (tag == kChannelSelector) {
    selectChannel(value);
    return;
  }
  if (tag < 0) return;
  // For example, tag 10 is automated, tag 50 is set plainly and negative tags are dropped above.
  if (tag < kHostParameters)
    emberline->setParameterAutomated(tag, value);
  else
    emberline->setParameter(tag, value);
}

void EmberlineEditor::selectChannel(float value) {
  emberline->setParameter(kChannelSelector, value);
  // The selector is no host parameter; the host hears of the two it sets, as one gesture.
  if (frame) {
    frame->beginEdit(kMonoStereo);
    frame->beginEdit(kLeftRight);
  }
  // These read back the values the effect now reports for 2 and 30 after taking the selector
  // value.
  emberline->setParameterAutomated(kMonoStereo, parameter(kMonoStereo));
  emberline->setParameterAutomated(kLeftRight, parameter(kLeftRight));
  if (frame) {
    frame->endEdit(kMonoStereo);
    frame->endEdit(kLeftRight);
  }
}

void EmberlineEditor::openValueEdit(std::int32_t tag) {
  // Entry opens only while the main page is shown, prefilled with the tag's current display value.
  if (!frame || !valueEntry || !shownPageView || shownPageView.get() != mainPageView) return;
  const std::string text = valueEntryText(tag, displayValue(tag));
  valueEntry->openEntry(*mainPageView, tag, text.c_str());
}

void EmberlineEditor::applyValueEdit(std::int32_t tag, const char* text) {
  if (valueEntry) valueEntry->closeEntry();
  // A null text counts as empty.
  const auto entered = static_cast<float>(leadingNumber(text != nullptr ? text : ""));
  const float value = typedParameterValue(tag, entered, displayValue(kFineTune));
  // Not automated: the host records no automation for typed entries. The effect's echo updates the
  // knob and the readout.
  emberline->setParameter(tag, value);
  if (mainPageView) mainPageView->setDirty(true);
}

void EmberlineEditor::updateLatencyDisplays() {
  if (msDisplay) {
    // setDirty makes the new latency text repaint.
    msDisplay->setValueUnbounded(emberline->latencyInMs());
    msDisplay->setDirty(true);
  }
  if (samplesDisplay) {
    samplesDisplay->setValueUnbounded(emberline->latencyInSamples());
    samplesDisplay->setDirty(true);
  }
}

void EmberlineEditor::resetMeters() {
  // Gain reduction rests at 1 (no reduction); levels rest at 0.
  const bool gainReduction = static_cast<int>(2.0f * parameter(kMeters) + 0.5f) == 1;
  for (CMovieMeter* meter : meters)
    if (meter) meter->setValue(gainReduction ? 1.0f : 0.0f);
  for (CMovieLED* led : leds)
    if (led) led->setValue(0.0f);
}

// Always reads from the effect; the editor caches no parameter values.
float EmberlineEditor::parameter(std::int32_t index) const { return emberline->getParameter(index); }

float EmberlineEditor::displayValue(std::int32_t index) const { return emberline->getValueForDisplay(index); }

}  // namespace emberline2
