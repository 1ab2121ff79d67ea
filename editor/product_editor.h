// The product editor of every edition: a bitmap window with a main page and a settings page (one
// shown at a time) above the preset strip. It mirrors every parameter change of the effect into its
// controls, turns control changes into parameter changes (automated where the host knows the
// parameter), feeds the meters and over indicators on every idle call, shows the value of the
// control under the pointer in the readout, and offers typed value entry for the main-page knobs.
// What the editions do differently is data in their EditorConfig.
//
// Everything here runs on the host's user-interface thread. The only state shared with the audio
// thread is the effect's meter hand-off, read and cleared here without a lock: an over flag set
// between the read and the clear is lost, and the LED merely misses that flash.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "editor/controls/meters.h"
#include "editor/controls/text.h"
#include "editor/controls/value_edit_host.h"
#include "editor/deferred_parameters.h"
#include "editor/edited_effect.h"
#include "editor/editor_config.h"
#include "editor/emberline2_control_factory.h"
#include "editor/hover_readout.h"
#include "editor/meter_pairs.h"
#include "effect/emberline_effect.h"
#include "presets/preset_system_editor.h"
#include "presets/preset_system_effect.h"

namespace editor {

class ProductEditor : public CMyPresetSystemEditor, public ValueEditHost, public effect::EffectEditorLink {
 public:
  // Parameter indices an edition's editor can follow.
  static constexpr std::int32_t kMaxParameters = DeferredParameters::kCapacity;

  // The config is the edition's static constant and outlives the editor.
  template <class Effect>
  ProductEditor(Effect* effect, const EditorConfig& config)
      : ProductEditor(effect, std::make_unique<EditedEffectOf<Effect>>(*effect), config) {}
  ~ProductEditor() override;

  // Builds the frame, both pages, the value entry field and the preset strip; shows the main page.
  bool open(void* systemWindow) override;
  // Bears being called twice: the strip puts a close off while a file dialog is up.
  void close() override;
  // Meters, over indicators and the hover readout, while the main page is shown.
  void idle() override;
  // Refused unless the edition lets the host choose: the knob mode is the user's setting.
  bool setKnobMode(VstInt32 mode) override;
  // Mirrors the effect's parameter into the controls, reading the effect back rather than trusting
  // value (except for the knob mode). Nothing while closed or for an index the edition does not follow.
  void setParameter(VstInt32 index, float value) override;

  // ValueEditHost, the operations of CMyPresetSystemEditor.
  void openValueEdit(std::int32_t tag) override;
  void applyValueEdit(std::int32_t tag, const char* text) override;

  void valueChanged(CControl* control) override;

  // effect::EffectEditorLink
  // Hosts may set parameters on any thread, the audio thread included. Only the editor's own thread
  // touches the controls: a change from elsewhere is recorded (atomically) and shown at the next idle.
  void parameterChanged(VstInt32 index, float value) override;
  // A suspend or resume on another thread (a rate change) leaves these to the next idle.
  void resetMeters() override;
  void updateLatencyDisplays() override;

  // While open: the pages and the view built for a layout field ("driveKnob"); null while closed.
  CViewContainer* mainPage() const noexcept { return mainPageView; }
  CViewContainer* settingsPage() const noexcept { return settingsPageView; }
  CViewContainer* shownPage() const noexcept { return shownPageView.get(); }
  CMyTextEdit* valueEntryField() const noexcept { return valueEntry.get(); }
  CView* view(std::string_view field) const noexcept;

 private:
  ProductEditor(CPresetSystemEffect* effect, std::unique_ptr<EditedEffect> edited, const EditorConfig& config);

  void buildMainPage(CViewContainer& page, emberline2::ControlContext& context);
  void buildPage(CViewContainer& page, std::span<const ControlSpec> table, emberline2::ControlContext& context);
  void addView(CViewContainer& page, std::string_view field, const SharedPointer<CView>& view);
  void applyInitialValue(const ControlSpec& spec, CView& view);
  void keepParameterView(const ControlSpec& spec, CView& view);
  // The control that shows a parameter; null for none or an index out of range.
  CControl* controlOf(std::int32_t index) const noexcept;
  void swapPage();
  void showHoveredControl();
  void selectChannel();
  void applyKnobMode(float value);
  void forgetControls() noexcept;
  bool isMainPageShown() const noexcept;
  bool showsParameter(std::int32_t tag) const noexcept;
  const TagRoute* routeOf(std::int32_t tag) const noexcept;
  float parameter(std::int32_t index) const;

  CPresetSystemEffect* const effect;
  const std::unique_ptr<EditedEffect> edited;
  const EditorConfig& config;

  // The editor's own references to both pages; the frame holds another on the shown one.
  SharedPointer<CViewContainer> shownPageView;
  SharedPointer<CViewContainer> hiddenPageView;
  CViewContainer* mainPageView = nullptr;
  CViewContainer* settingsPageView = nullptr;
  // The entry field lives with the editor and is on the main page only while an entry is open.
  SharedPointer<CMyTextEdit> valueEntry;

  // Not owned: the pages hold the views.
  std::vector<NamedView> views;
  // By parameter index: the control that shows it, and the settings display of its value.
  std::array<CControl*, kMaxParameters> parameterControls{};
  std::array<CBackDisplay*, kMaxParameters> parameterDisplays{};
  const std::unique_ptr<MeterPair> meters;
  CCounter* readout = nullptr;
  CBackDisplay* msDisplay = nullptr;
  CBackDisplay* samplesDisplay = nullptr;

  emberline2::HoverReadout hover;

  DeferredParameters deferred;
  std::atomic<bool> metersToRest{false};
  std::atomic<bool> latencyChanged{false};
};

}  // namespace editor
