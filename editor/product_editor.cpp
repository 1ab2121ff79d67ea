/*
 * Implements ProductEditor. open builds both pages from the edition's control tables and records
 * each view by field name and by parameter index; the meter pair then finds its views in that
 * list. close and forgetControls drop these non-owning pointers. Changes made by the effect reach
 * setParameter, which follows the edition's mirror rule; changes from other threads wait in
 * deferred until idle drains them, together with the flags set by resetMeters and
 * updateLatencyDisplays. Control edits go through valueChanged, which routes each tag to the
 * effect.
 */
#include "editor/product_editor.h"

#include <algorithm>
#include <string>
#include <utility>

#include "editor/typed_values.h"

namespace editor {

using emberline2::layout::Initial;

ProductEditor::ProductEditor(CPresetSystemEffect* effect, std::unique_ptr<EditedEffect> edited,
                             const EditorConfig& config)
    : CMyPresetSystemEditor(effect, config.strip),
      effect(effect),
      edited(std::move(edited)),
      config(config),
      meters(makeMeterPair(config.controls.meters)) {
  // The hand-off reads as closed until open has built everything; close sets it back to 0.
  this->edited->meters().editorOpen.store(0, std::memory_order_relaxed);
  // The window rectangle is the config's editor rectangle, narrowed field by field to VstInt16.
  rect = {.top = static_cast<VstInt16>(config.window.editorRect.top),
          .left = static_cast<VstInt16>(config.window.editorRect.left),
          .bottom = static_cast<VstInt16>(config.window.editorRect.bottom),
          .right = static_cast<VstInt16>(config.window.editorRect.right)};
}

ProductEditor::~ProductEditor() = default;

// On the editor's thread the change is mirrored at once; otherwise it is recorded and idle applies
// it.
void ProductEditor::parameterChanged(VstInt32 index, float value) {
  if (onEditorThread())
    setParameter(index, value);
  else
    deferred.record(index, value);
}

bool ProductEditor::open(void* systemWindow) {
  claimEditorThread();
  // A frame left from an earlier open is closed first, and that close can leave it in place.
  if (frame) close();
  // Still open: a file dialog of this editor is up and the close waits for it.
  if (frame) return false;
  // The controls are built from the effect as it is now, which holds every change recorded so far.
  deferred.discard();
  AEffGUIEditor::open(systemWindow);
  config.registerArtwork();

  emberline2::BitmapSet bitmaps;
  emberline2::ControlContext context{
      .listener = this, .valueEdit = this, .bitmaps = bitmaps, .meterScaleFlag = edited->meterScaleFlag()};
  CBitmap* background = bitmaps.get(config.window.mainBackground);
  frame = owned(new CFrame(config.window.editorRect, systemWindow, this));
  frame->setBackground(background);

  // Both pages are held by the editor; only the main one joins the frame here.
  const auto main = owned(new CViewContainer(config.window.mainPageRect, frame.get(), background));
  const auto settings = owned(
      new CViewContainer(config.window.settingsPageRect, frame.get(), bitmaps.get(config.window.settingsBackground)));
  buildMainPage(*main, context);
  buildPage(*settings, config.controls.settingsPage, context);
  mainPageView = main.get();
  settingsPageView = settings.get();
  // Runs after both pages are built, because it searches the views of both.
  meters->attach(views);
  // Null when the edition has no such view, and every later use checks for null.
  readout = dynamic_cast<CCounter*>(view("readout"));
  msDisplay = dynamic_cast<CBackDisplay*>(view("msDisplay"));
  samplesDisplay = dynamic_cast<CBackDisplay*>(view("samplesDisplay"));

  shownPageView = main;
  hiddenPageView = settings;
  // remember adds the frame's reference on top of the editor's; the settings page is held only by
  // hiddenPageView until swapPage.
  main->remember();
  frame->addView(main.get());
  valueEntry = makeValueEntry(*config.controls.valueEntry, context);

  CMyPresetSystemEditor::open(systemWindow);
  // A stored value of 0.5 or more selects linear mode: 0.7 gives linear, 0.3 circular.
  AEffGUIEditor::setKnobMode(parameter(config.parameters.knobMode) >= 0.5f ? kLinearMode : kCircularMode);
  edited->meters().editorOpen.store(1, std::memory_order_relaxed);
  return true;
}

void ProductEditor::buildMainPage(CViewContainer& page, emberline2::ControlContext& context) {
  // The needle meters go between the first split rows and the rest. The split is clamped to the
  // table size, so needleMetersAt 40 with 25 rows puts them after every row.
  const std::size_t split = std::min(config.controls.needleMetersAt, config.controls.mainPage.size());
  buildPage(page, config.controls.mainPage.first(split), context);
  for (const NeedleMeterSpec& spec : config.controls.needleMeters)
    addView(page, spec.field, makeNeedleMeter(spec, context));
  buildPage(page, config.controls.mainPage.subspan(split), context);
}

void ProductEditor::buildPage(CViewContainer& page, std::span<const ControlSpec> table,
                              emberline2::ControlContext& context) {
  for (const ControlSpec& spec : table) {
    const SharedPointer<CView> made = emberline2::makeControl(spec, context);
    // A row the factory cannot make is skipped entirely: it is neither named, nor indexed, nor
    // added.
    if (!made) continue;
    applyInitialValue(spec, *made);
    keepParameterView(spec, *made);
    addView(page, spec.field, made);
  }
}

void ProductEditor::addView(CViewContainer& page, std::string_view field, const SharedPointer<CView>& made) {
  // views keeps a raw pointer; remember adds the reference the page takes over, so the view
  // outlives made.
  views.push_back({field, made.get()});
  made->remember();
  page.addView(made.get());
}

void ProductEditor::applyInitialValue(const ControlSpec& spec, CView& made) {
  // Only controls take an initial value. Parameter and Fixed go through setValue and its range
  // limit.
  auto* control = dynamic_cast<CControl*>(&made);
  if (control == nullptr) return;
  switch (spec.initial) {
    case Initial::None: return;
    case Initial::Parameter: control->setValue(parameter(spec.parameter)); return;
    // Displays hold display units, so these bypass the range limit.
    case Initial::DisplayValue: control->setValueUnbounded(edited->displayValue(spec.parameter)); return;
    case Initial::LatencyMs: control->setValueUnbounded(edited->latencyInMs()); return;
    case Initial::LatencySamples: control->setValueUnbounded(edited->latencyInSamples()); return;
    case Initial::Fixed: control->setValue(spec.initialValue); return;
  }
}

void ProductEditor::keepParameterView(const ControlSpec& spec, CView& made) {
  // Indices outside 0..kMaxParameters-1 are not indexed. A display is checked first; if two views
  // share a parameter, the one built later wins.
  if (spec.parameter < 0 || spec.parameter >= kMaxParameters) return;
  const auto index = static_cast<std::size_t>(spec.parameter);
  if (auto* display = dynamic_cast<CBackDisplay*>(&made))
    parameterDisplays[index] = display;
  else if (auto* control = dynamic_cast<CControl*>(&made))
    parameterControls[index] = control;
}

CView* ProductEditor::view(std::string_view field) const noexcept {
  return findView(views, field);
}

CControl* ProductEditor::controlOf(std::int32_t index) const noexcept {
  if (index < 0 || index >= kMaxParameters) return nullptr;
  return parameterControls[static_cast<std::size_t>(index)];
}

void ProductEditor::close() {
  CMyPresetSystemEditor::close();
  // When the base close leaves the frame in place, nothing is torn down, and a later call finishes
  // the job.
  if (frame) return;
  edited->meters().editorOpen.store(0, std::memory_order_relaxed);
  hover.reset();
  forgetControls();
  // The frame released the shown page and every view on it; these are the editor's own references.
  hiddenPageView = nullptr;
  shownPageView = nullptr;
  valueEntry = nullptr;
}

void ProductEditor::forgetControls() noexcept {
  mainPageView = nullptr;
  settingsPageView = nullptr;
  views.clear();
  parameterControls.fill(nullptr);
  parameterDisplays.fill(nullptr);
  meters->forget();
  readout = nullptr;
  msDisplay = nullptr;
  samplesDisplay = nullptr;
}

bool ProductEditor::isMainPageShown() const noexcept {
  // idle's meter feed and openValueEdit both require this.
  return frame && shownPageView && shownPageView.get() == mainPageView;
}

void ProductEditor::idle() {
  CMyPresetSystemEditor::idle();
  // Deferred changes, the pending meter rest and the latency refresh run before the page check, so
  // they also happen while the settings page is shown.
  deferred.drain([this](std::int32_t index, float value) { setParameter(index, value); });
  if (metersToRest.exchange(false, std::memory_order_relaxed)) resetMeters();
  if (latencyChanged.exchange(false, std::memory_order_relaxed)) updateLatencyDisplays();
  if (!isMainPageShown()) return;

  effect::MeterHandOff& handOff = edited->meters();
  std::array<float, 2> levels{};
  std::array<float, 2> overs{};
  for (std::size_t c = 0; c < 2; ++c) {
    levels[c] = handOff.level[c].load(std::memory_order_relaxed);
    overs[c] = handOff.overFlag[c].load(std::memory_order_relaxed);
  }
  // Clearing right after the read means each flag that was read is passed to show once.
  for (auto& flag : handOff.overFlag) flag.store(0.0f, std::memory_order_relaxed);
  meters->show(levels, overs);

  // hover.countIdleCall decides on which idle calls the pointer is checked.
  if (hover.countIdleCall()) showHoveredControl();
}

bool ProductEditor::showsParameter(std::int32_t tag) const noexcept {
  // Tags listed in hoverMisses are never shown on hover.
  return std::find(config.rules.hoverMisses.begin(), config.rules.hoverMisses.end(), tag) ==
         config.rules.hoverMisses.end();
}

void ProductEditor::showHoveredControl() {
  CPoint where;
  // With the pointer outside the frame, the control is null, and hover.look decides from that.
  CView* under = frame->getCurrentMouseLocation(where) ? mainPageView->getViewAt(where) : nullptr;
  auto* control = dynamic_cast<CControl*>(under);
  switch (hover.look(control, control != nullptr && showsParameter(control->getTag()))) {
    // Show goes through setParameter, so the readout follows that tag's mirror rule and the
    // effect's current value.
    case emberline2::HoverReadout::Action::Show: setParameter(control->getTag(), control->getValue()); break;
    case emberline2::HoverReadout::Action::Blank:
      if (readout) readout->setValue(0.0f, kReadoutBlank);
      break;
    case emberline2::HoverReadout::Action::None: break;
  }
}

bool ProductEditor::setKnobMode(VstInt32 mode) {
  return config.hostSetsKnobMode && AEffGUIEditor::setKnobMode(mode);
}

void ProductEditor::setParameter(VstInt32 index, float value) {
  // An index the mirror table does not cover is ignored; with 30 rules, index 30 returns at once.
  if (!frame || index < 0 || index >= static_cast<VstInt32>(config.rules.mirror.size())) return;
  const auto at = static_cast<std::size_t>(index);
  const MirrorRule& rule = config.rules.mirror[at];
  // Only Mirror::Control goes on to the lines below; every other action is handled here and
  // returns.
  switch (rule.action) {
    case Mirror::Nothing: return;
    case Mirror::Control: break;
    case Mirror::Channel:
      // The selector shows its own parameter's value, not the value of the index that changed.
      if (CControl* selector = controlOf(config.parameters.channel.selector))
        selector->setValue(parameter(config.parameters.channel.selector));
      return;
    case Mirror::MeterScale: meters->setScaleFlag(edited->meterScaleFlag()); return;
    case Mirror::KnobMode: applyKnobMode(value); return;
    case Mirror::SwapPage: swapPage(); return;
    case Mirror::ResetLeds: meters->clearOverIndicators(); return;
  }
  if (CControl* control = controlOf(index)) control->setValue(parameter(index));
  // The readout changes only when the rule gives it a mode other than kReadoutBlank.
  if (rule.readoutMode != kReadoutBlank && readout) readout->setValue(edited->displayValue(index), rule.readoutMode);
  if (rule.display && parameterDisplays[at]) parameterDisplays[at]->setValueUnbounded(edited->displayValue(index));
  if (rule.latency) updateLatencyDisplays();
}

void ProductEditor::applyKnobMode(float value) {
  // Uses value as passed, not the effect's read-back value.
  if (CControl* modeSwitch = controlOf(config.parameters.knobMode)) modeSwitch->setValue(value);
  AEffGUIEditor::setKnobMode(value >= 0.5f ? kLinearMode : kCircularMode);
}

void ProductEditor::swapPage() {
  if (!frame || !shownPageView || !hiddenPageView) return;
  // In the shown page's place, below the preset strip.
  hiddenPageView->remember();
  // The added page takes the shown page's place in the frame. The frame's reference comes from
  // remember, and removeView with true releases the frame's reference on the old page, while
  // hiddenPageView keeps it alive.
  frame->addView(hiddenPageView.get(), shownPageView.get());
  std::swap(shownPageView, hiddenPageView);
  frame->removeView(hiddenPageView.get(), true);
}

const TagRoute* ProductEditor::routeOf(std::int32_t tag) const noexcept {
  // The first route with a matching tag wins.
  for (const TagRoute& route : config.rules.routes)
    if (route.tag == tag) return &route;
  return nullptr;
}

// Checks in order: the channel selector, the route table, then negative tags, which are dropped.
// With hostParameterCount 20, tag 5 is automated and tag 25 is set plainly.
void ProductEditor::valueChanged(CControl* control) {
  CMyPresetSystemEditor::valueChanged(control);
  if (control == nullptr) return;
  const std::int32_t tag = control->getTag();
  const float value = control->getValue();
  // The kNoTag check keeps an edition without a selector from matching controls that have no tag.
  if (tag == config.parameters.channel.selector && tag != kNoTag) {
    effect->setParameter(tag, value);
    selectChannel();
    return;
  }
  if (const TagRoute* route = routeOf(tag)) {
    switch (route->route) {
      case Route::EditorSetting:
        effect->setParameter(tag, value);
        control->invalid();
        return;
      case Route::LatencyHook: edited->latencyHook(); return;
      // Stores the value that acknowledgeClick clamped, not the control's raw value.
      case Route::MeterClick: effect->setParameter(tag, meters->acknowledgeClick(*control)); return;
    }
  }
  if (tag < 0) return;
  if (tag < config.rules.hostParameterCount)
    effect->setParameterAutomated(tag, value);
  else
    effect->setParameter(tag, value);
}

void ProductEditor::selectChannel() {
  // The selector is no host parameter; the host hears of the two it sets, as one gesture.
  const ChannelSelector& channel = config.parameters.channel;
  if (frame) {
    frame->beginEdit(channel.monoStereo);
    frame->beginEdit(channel.leftRight);
  }
  // Both values are read back from the effect after the selector's own setParameter.
  effect->setParameterAutomated(channel.monoStereo, parameter(channel.monoStereo));
  effect->setParameterAutomated(channel.leftRight, parameter(channel.leftRight));
  if (frame) {
    frame->endEdit(channel.monoStereo);
    frame->endEdit(channel.leftRight);
  }
}

void ProductEditor::openValueEdit(std::int32_t tag) {
  // Entry opens only on the main page, prefilled with the parameter's display value.
  if (!valueEntry || !isMainPageShown()) return;
  const std::string text = emberline2::valueEntryText(config.entryRules, tag, edited->displayValue(tag));
  valueEntry->openEntry(*mainPageView, tag, text.c_str());
}

void ProductEditor::applyValueEdit(std::int32_t tag, const char* text) {
  if (valueEntry) valueEntry->closeEntry();
  // A null text counts as empty; only its leading number is used.
  const auto entered = static_cast<float>(emberline2::leadingNumber(text != nullptr ? text : ""));
  // Without a fine-tune parameter, the factor is 1.
  const float fineTune =
      config.parameters.fineTune == kNoParameter ? 1.0f : edited->displayValue(config.parameters.fineTune);
  const float value = emberline2::typedParameterValue(config.entryRules, tag, entered, fineTune);
  // Not automated: the host records no automation for typed entries. The effect's echo updates the
  // knob and the readout.
  effect->setParameter(tag, value);
  if (mainPageView) mainPageView->setDirty(true);
}

void ProductEditor::updateLatencyDisplays() {
  // Off the editor's thread only the flag is set, and idle calls this again.
  if (!onEditorThread()) {
    latencyChanged.store(true, std::memory_order_relaxed);
    return;
  }
  if (msDisplay) {
    msDisplay->setValueUnbounded(edited->latencyInMs());
    msDisplay->setDirty(true);
  }
  if (samplesDisplay) {
    samplesDisplay->setValueUnbounded(edited->latencyInSamples());
    samplesDisplay->setDirty(true);
  }
}

void ProductEditor::resetMeters() {
  if (!onEditorThread()) {
    metersToRest.store(true, std::memory_order_relaxed);
    return;
  }
  // Gain reduction rests at 1 (no reduction); levels rest at 0.
  const bool gainReduction = static_cast<int>(2.0f * parameter(config.parameters.meters) + 0.5f) == 1;
  meters->rest(gainReduction ? 1.0f : 0.0f);
}

float ProductEditor::parameter(std::int32_t index) const {
  // Always the effect's current value, never a cached copy.
  return effect->getParameter(index);
}

}  // namespace editor
