// The Emberline2 editor: a 450 x 460 bitmap window with a main page and a settings page (one shown at
// a time) above the preset strip. It mirrors every parameter change of the effect into its
// controls, turns control changes into parameter changes (automated where the host knows the
// parameter), feeds the needle meters and over LEDs on every idle call, shows the value of the
// control under the pointer in the readout, and offers typed value entry for the main-page knobs.
//
// Everything here runs on the host's user-interface thread. The only state shared with the audio
// thread is the effect's meter hand-off, read and cleared here without a lock: an over flag set
// between the read and the clear is lost, and the LED merely misses that flash.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "editor/controls/meters.h"
#include "editor/controls/text.h"
#include "editor/controls/value_edit_host.h"
#include "editor/emberline2_control_factory.h"
#include "editor/emberline2_layout.h"
#include "editor/hover_readout.h"
#include "effect/emberline_effect.h"
#include "presets/preset_system_editor.h"

namespace emberline2 {

class EmberlineEditor : public CMyPresetSystemEditor, public ValueEditHost, public effect::EffectEditorLink {
 public:
  // Parameter indices the editor mirrors; the host knows those below kHostParameters.
  static constexpr std::int32_t kParameterCount = 58;
  static constexpr std::int32_t kHostParameters = 42;

  explicit EmberlineEditor(effect::EmberlineEffect* effect);
  ~EmberlineEditor() override;

  // Builds the frame, both pages, the value entry field and the preset strip; shows the main page.
  bool open(void* systemWindow) override;
  // Bears being called twice: the strip puts a close off while a file dialog is up.
  void close() override;
  // Meters, LEDs and the hover readout, while the main page is shown.
  void idle() override;
  // Refused: the knob mode is the user's choice on the settings page, not the host's.
  bool setKnobMode(VstInt32 mode) override;
  // Mirrors the effect's parameter into the controls, reading the effect back rather than trusting
  // value (except for the knob mode). Nothing while closed or for an index outside 0..57.
  void setParameter(VstInt32 index, float value) override;

  // ValueEditHost, the operations of CMyPresetSystemEditor.
  void openValueEdit(std::int32_t tag) override;
  void applyValueEdit(std::int32_t tag, const char* text) override;

  void valueChanged(CControl* control) override;

  // effect::EffectEditorLink
  // Hosts may set parameters on any thread, the audio thread included. Only the editor's own thread
  // touches the controls: a change from elsewhere is recorded (atomically) and shown at the next idle.
  void parameterChanged(VstInt32 index, float value) override;
  void resetMeters() override;
  void updateLatencyDisplays() override;

  // While open: the pages and the view built for a layout field ("driveKnob"); null while closed.
  CViewContainer* mainPage() const noexcept { return mainPageView; }
  CViewContainer* settingsPage() const noexcept { return settingsPageView; }
  CViewContainer* shownPage() const noexcept { return shownPageView.get(); }
  CMyTextEdit* valueEntryField() const noexcept { return valueEntry.get(); }
  CView* view(std::string_view field) const noexcept;

 private:
  void buildPage(CViewContainer& page, std::span<const layout::ControlSpec> table, std::vector<CView*>& views,
                 ControlContext& context);
  void applyInitialValue(const layout::ControlSpec& spec, CView& view);
  void keepParameterView(const layout::ControlSpec& spec, CView& view);
  void findDisplayControls();
  void swapPage();
  void showHoveredControl();
  void selectChannel(float value);
  void applyKnobMode(float value);
  void forgetControls() noexcept;
  float parameter(std::int32_t index) const;
  float displayValue(std::int32_t index) const;

  effect::EmberlineEffect* const emberline;

  // The editor's own references to both pages; the frame holds another on the shown one.
  SharedPointer<CViewContainer> shownPageView;
  SharedPointer<CViewContainer> hiddenPageView;
  CViewContainer* mainPageView = nullptr;
  CViewContainer* settingsPageView = nullptr;
  // The entry field lives with the editor and is on the main page only while an entry is open.
  SharedPointer<CMyTextEdit> valueEntry;

  // Not owned: the pages hold the views. Parallel to the layout tables.
  std::vector<CView*> mainViews;
  std::vector<CView*> settingsViews;
  // By parameter index: the control that shows it, and the settings display of its value.
  std::array<CControl*, kParameterCount> parameterControls{};
  std::array<CBackDisplay*, kParameterCount> parameterDisplays{};
  std::array<CMovieMeter*, 2> meters{};
  std::array<CMovieLED*, 2> leds{};
  CCounter* readout = nullptr;
  CBackDisplay* msDisplay = nullptr;
  CBackDisplay* samplesDisplay = nullptr;

  HoverReadout hover;

  void applyDeferredParameters();
  std::atomic<std::thread::id> editorThread{std::this_thread::get_id()};
  std::array<std::atomic<float>, kParameterCount> deferredValues{};
  std::atomic<std::uint64_t> deferredIndices{0};
  static_assert(kParameterCount <= 64, "one bit per parameter");
};

}  // namespace emberline2
