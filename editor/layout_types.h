// The types every edition's editor tables are written in, and the record through which an edition
// hands its tables out: the editor, the artwork and the tools read any edition through the same
// record, so a lookup behaves alike in all of them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/kit/geometry.h"

namespace editor::layout {

inline constexpr std::int32_t kNoTag = -1;
inline constexpr std::int32_t kNoParameter = -1;
inline constexpr std::int32_t kNoBitmap = -1;

// The class a control is built from; named after the classes.
enum class ControlClass : std::uint8_t {
  BackDisplay,          // CBackDisplay: a value as text over the page background
  ClickRect,            // CClickRect: invisible, notifies
  MyOnOffButton,        // two frames, off above on
  MyLRUDButton,         // the channel selector: four states chosen by zone
  MyVerticalSwitch,     // frame = positions x value, at most the third
  VerticalSwitch,       // the kit's, frame = value x (frames - 1) rounded
  AnimKnob,             // the kit's film-strip knob
  AnimKnob2,            // film strip, own dragging and value entry
  AnimKnob3,            // frames in a grid of columns
  MovieMeter,           // needle meter with two faces
  MovieLED,             // over LED with decay
  Counter,              // six-glyph readout
  ViewContainerSwitch,  // invisible page switch
  Label2,               // fixed text
  MyTextEdit,           // numeric value entry
  TextEdit,             // the kit's, the program name
  OptionMenu,           // the kit's, the program menu
  PresetRockerSwitch,   // previous / next program
  SaveLoadButton,       // file dialogs
  PresetKickButton,     // default and memo buttons
};

// How a display turns its value (in display units) into text.
enum class Converter : std::uint8_t { None, Percent, Decibel, DecibelFS, Integer, Multiplier, Samples, Milliseconds };

// Where a control's value comes from when the editor opens.
enum class Initial : std::uint8_t {
  None,
  Parameter,       // the effect's normalised parameter `parameter`
  DisplayValue,    // the effect's display value of `parameter`, written unlimited
  LatencyMs,       // the effect's latency in milliseconds, written unlimited
  LatencySamples,  // the effect's latency in samples, written unlimited
  Fixed,           // `initialValue` (the readout: in `readoutMode`)
};

enum class FontSize : std::uint8_t { VerySmall = 9, Small = 11, Normal = 12 };

enum class Align : std::uint8_t { Left, Center, Right };

// The text set-up of displays, labels and text fields.
struct TextLook {
  FontSize font = FontSize::VerySmall;
  CColor fontColor = kBlackCColor;
  CColor backColor = kTransparentCColor;
  CColor frameColor = kTransparentCColor;
  Align align = Align::Center;
  // The control shows the page background under itself: back offset = its own top-left corner.
  bool backgroundUnderneath = false;
};

// How a label is printed on the background.
enum class LabelStyle : std::uint8_t {
  Title,       // a control's name
  Caption,     // the names of states, and small names
  Scale,       // scale values around knobs
  Section,     // heading of a group of controls
  Logo,        // the product's name
  LogoAccent,  // the edition's number after it
  Hint,        // quiet help text
};

// A text on the page background; `area` is relative to the control's top-left corner and the text is
// centred vertically in it.
struct Label {
  std::string_view text{};
  CRect area{};
  LabelStyle style = LabelStyle::Title;
  Align align = Align::Center;
};

struct ControlSpec {
  std::string_view field{};
  ControlClass kind = ControlClass::ClickRect;
  std::int32_t tag = kNoTag;
  std::int32_t parameter = kNoParameter;  // the parameter it shows, whether or not it has that tag
  CRect rect{};                           // page pixels (the strip: frame pixels)
  std::int32_t bitmap = kNoBitmap;
  std::int32_t secondBitmap = kNoBitmap;  // the meters' second face
  std::int32_t frames = 0;
  std::int32_t frameWidth = 0;  // grid knob frames and readout glyph cells; else the bitmap's width
  std::int32_t frameHeight = 0;
  std::int32_t positions = 0;  // switches
  std::optional<float> defaultValue{};
  std::optional<float> wheelIncrement{};  // unset: the kit's own step
  Initial initial = Initial::None;
  float initialValue = 0.0f;
  std::int32_t readoutMode = 0;
  float minimum = 0.0f;
  float maximum = 1.0f;
  Converter converter = Converter::None;
  TextLook text{};
  std::string_view caption{};  // the fixed text of a label
  bool doubleClick = false;    // kick buttons that act on a double click only
  std::int32_t menuEntriesPerColumn = 0;
  std::span<const Label> labels{};
};

// How the frames of a bitmap are laid out.
enum class FrameLayout : std::uint8_t {
  Single,   // one picture
  Stacked,  // frames stacked from the top
  Columns,  // `rowsPerColumn` frames per column from the top, columns from the left
};

struct BitmapSpec {
  std::int32_t id;
  std::string_view name;
  std::int32_t width;
  std::int32_t height;
  FrameLayout layout = FrameLayout::Single;
  std::int32_t frames = 1;
  std::int32_t frameWidth = 0;
  std::int32_t frameHeight = 0;
  std::int32_t rowsPerColumn = 0;
};

// A needle meter (COldVuMeter). Positions are page pixels, like the rectangle. The rectangle spans
// the scale's width from its corner and reaches down to the cover's bottom.
struct NeedleMeterSpec {
  std::string_view field{};
  std::int32_t tag = kNoTag;
  CRect rect{};
  std::int32_t scaleBitmap = kNoBitmap;
  std::int32_t coverBitmap = kNoBitmap;
  std::int32_t ledBitmap = kNoBitmap;
  CPoint ledPosition{};
  CPoint coverPosition{};
  CPoint pivot{};
  float innerRadius = 0;
  float outerRadius = 0;
  float minimum = 0;
  float maximum = 1;
  float defaultValue = 0;
  // Set when the editor opens, instead of a parameter value.
  float initialLevel = 0;
  float initialOverState = 0;
  std::span<const Label> labels{};
};

// One edition's editor tables. Controls come in the order the editor adds them (later ones lie on
// top); the value entry is created once, on no page until an entry opens.
struct LayoutTables {
  std::span<const ControlSpec> mainPage;
  std::span<const ControlSpec> settingsPage;
  std::span<const ControlSpec> presetStrip;
  const ControlSpec& valueEntry;
  std::span<const BitmapSpec> bitmaps;
  // Editions with film-strip meters have none.
  std::span<const NeedleMeterSpec> needleMeters{};

  // Null when no control (needle meters aside) has that field name.
  const ControlSpec* findControl(std::string_view field) const noexcept {
    for (const auto table : {mainPage, settingsPage, presetStrip})
      if (const ControlSpec* control = findField(table, field)) return control;
    return valueEntry.field == field ? &valueEntry : nullptr;
  }
  const NeedleMeterSpec* findNeedleMeter(std::string_view field) const noexcept {
    return findField(needleMeters, field);
  }
  // Null for an id the edition does not use.
  const BitmapSpec* findBitmap(std::int32_t id) const noexcept {
    for (const BitmapSpec& spec : bitmaps)
      if (spec.id == id) return &spec;
    return nullptr;
  }

 private:
  template <class Row>
  static const Row* findField(std::span<const Row> rows, std::string_view field) noexcept {
    for (const Row& row : rows)
      if (row.field == field) return &row;
    return nullptr;
  }
};

}  // namespace editor::layout
