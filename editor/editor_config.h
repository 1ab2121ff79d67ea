// Everything in which the editions' editors differ, as one constant object per edition that the
// shared editor class reads: window and page sizes, the control tables, the meters, the preset
// strip, what each parameter change shows, where each control change goes, and the value-entry
// laws. The behaviour itself is the same in every edition (editor/product_editor.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "editor/controls/meters.h"
#include "editor/emberlet_layout.h"
#include "editor/emberline2_layout.h"
#include "editor/typed_values.h"
#include "presets/strip_layout.h"

namespace editor {

using emberlet::layout::NeedleMeterSpec;
using emberline2::layout::ControlSpec;
using emberline2::layout::kNoParameter;
using emberline2::layout::kNoTag;

// What a parameter change does to the controls.
enum class Mirror : std::uint8_t {
  Nothing,
  Control,     // the control of the index follows the effect (see MirrorRule)
  Channel,     // the hidden channel selector reads its own parameter back
  MeterScale,  // both meters take the effect's meter scale
  KnobMode,    // the knob-mode switch and the kit's knob mode take the value passed in
  SwapPage,    // every notice swaps the pages, whatever the value
  ResetLeds,   // both over indicators go dark
};

struct MirrorRule {
  Mirror action = Mirror::Nothing;
  // The readout shows the parameter's display value in this mode; blank leaves the readout alone.
  std::int32_t readoutMode = kReadoutBlank;
  // The parameter's settings display shows its display value.
  bool display = false;
  // The latency depends on the parameter.
  bool latency = false;
};

// Where a control's change goes when it is not simply a parameter of the effect (automated for the
// host's parameters, set directly for the rest).
enum class Route : std::uint8_t {
  EditorSetting,  // set on the effect without automation, and the control redrawn
  LatencyHook,    // the effect's latency hook, nothing else
  MeterClick,     // both over indicators cleared; the meter's value stored in its parameter
};

struct TagRoute {
  std::int32_t tag;
  Route route;
};

// The hidden channel selector: not a host parameter itself, it sets two that are. Its tag is its
// parameter.
struct ChannelSelector {
  std::int32_t selector = kNoTag;
  std::int32_t monoStereo = kNoParameter;
  std::int32_t leftRight = kNoParameter;
};

enum class MeterKind : std::uint8_t {
  Movie,   // film-strip meters with a second face, and separate over LEDs (rows of the main table)
  Needle,  // drawn needles with their own over LEDs (needleMeters, built among the main rows)
};

// The window. The host is told the rectangle the frame fills, since hosts size their window to it.
struct EditorWindow {
  CRect editorRect;
  CRect mainPageRect;
  CRect settingsPageRect;
  std::int32_t mainBackground;
  std::int32_t settingsBackground;
};

// Controls in the order they are added (later ones on top), and the entry field kept aside.
struct EditorControls {
  std::span<const ControlSpec> mainPage;
  std::span<const ControlSpec> settingsPage;
  const ControlSpec* valueEntry;
  MeterKind meters = MeterKind::Movie;
  // Built before main-page row needleMetersAt.
  std::span<const NeedleMeterSpec> needleMeters{};
  std::size_t needleMetersAt = 0;
};

// How parameter changes reach the controls and control changes the effect.
struct ParameterRules {
  // By parameter index; its size bounds the indices the editor follows.
  std::span<const MirrorRule> mirror;
  std::span<const TagRoute> routes;
  // Control changes of tags below it are automated for the host; the rest are set directly.
  std::int32_t hostParameterCount;
  // Tags that show nothing in the readout under the pointer and count as misses.
  std::span<const std::int32_t> hoverMisses;
};

// Parameters the editor reads for itself.
struct EditorParameters {
  std::int32_t meters;
  std::int32_t knobMode;
  // Its display value spreads the typed decibel laws; none: the scale is 1.
  std::int32_t fineTune = kNoParameter;
  ChannelSelector channel{};
};

struct EditorConfig {
  EditorWindow window;
  EditorControls controls;
  presets::StripLayout strip;
  // Puts the edition's painted bitmaps into the kit's resource registry; called on every open.
  void (*registerArtwork)();
  ParameterRules rules;
  EditorParameters parameters;
  std::span<const emberline2::EntryRule> entryRules;
  // Whether the host's knob mode is taken; otherwise the user's setting alone decides.
  bool hostSetsKnobMode = false;
};

}  // namespace editor
