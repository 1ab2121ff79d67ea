// The full edition's editor as data: every control of the main page, the settings page and the
// preset strip with its rectangle, bitmap, frames, default, wheel step, initial value and display
// set-up, plus the texts printed on the page backgrounds around it. The editor builds its controls
// from these tables and the artwork paints its backgrounds from the same ones, so a control and its
// printed labels cannot drift apart.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/kit/geometry.h"

namespace emberline2::layout {

inline constexpr std::int32_t kNoTag = -1;
inline constexpr std::int32_t kNoParameter = -1;
inline constexpr std::int32_t kNoBitmap = -1;

// The preset strip's tags count from here.
inline constexpr std::int32_t kPresetTagBase = 59;

namespace bitmap {
inline constexpr std::int32_t kMainBackground = 19000;
inline constexpr std::int32_t kSettingsBackground = 19002;
inline constexpr std::int32_t kMeterFace = 19003;      // -20..+3, plain curve
inline constexpr std::int32_t kMeterFaceWide = 19004;  // -40..+6, square-root curve
inline constexpr std::int32_t kMetersSwitch = 19005;
inline constexpr std::int32_t kMeterTypeButton = 19006;
inline constexpr std::int32_t kPercentKnob = 19008;
inline constexpr std::int32_t kDriveKnob = 19009;
inline constexpr std::int32_t kHighFreqKnob = 19010;
inline constexpr std::int32_t kLowFreqKnob = 19012;
inline constexpr std::int32_t kGainKnob = 19013;
inline constexpr std::int32_t kProcessButton = 19014;
inline constexpr std::int32_t kModeButton = 19015;
inline constexpr std::int32_t kChannelSelector = 19016;
inline constexpr std::int32_t kLinkButton = 19017;
inline constexpr std::int32_t kReadoutGlyphs = 19021;
inline constexpr std::int32_t kReleaseKnob = 19024;
inline constexpr std::int32_t kOverLed = 19026;
inline constexpr std::int32_t kSettingsKnob = 19032;
inline constexpr std::int32_t kKnobModeSwitch = 19033;
inline constexpr std::int32_t kWeqButton = 19034;
inline constexpr std::int32_t kLongButton = 19035;
inline constexpr std::int32_t kAutoButton = 19036;
inline constexpr std::int32_t kBrickwallButton = 19037;
inline constexpr std::int32_t kDefaultPresetButton = 19899;
inline constexpr std::int32_t kDefaultBankButton = 19990;
inline constexpr std::int32_t kRecallMemoA = 19991;
inline constexpr std::int32_t kRecallMemoB = 19992;
inline constexpr std::int32_t kLoadBank = 19993;
inline constexpr std::int32_t kSaveBank = 19994;
inline constexpr std::int32_t kStoreMemoA = 19995;
inline constexpr std::int32_t kStoreMemoB = 19996;
inline constexpr std::int32_t kProgramRocker = 19997;
inline constexpr std::int32_t kLoadPreset = 19998;
inline constexpr std::int32_t kSavePreset = 19999;
}  // namespace bitmap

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

// Controls in the order the editor adds them (later ones lie on top).
std::span<const ControlSpec> mainPageControls() noexcept;
std::span<const ControlSpec> settingsPageControls() noexcept;
std::span<const ControlSpec> presetStripControls() noexcept;
// Created once, on no page until a value entry opens.
const ControlSpec& valueEntryField() noexcept;

// Null when no control has that field name.
const ControlSpec* findControl(std::string_view field) noexcept;

std::span<const BitmapSpec> bitmaps() noexcept;
// Null for an id the edition does not use.
const BitmapSpec* findBitmap(std::int32_t id) noexcept;

inline constexpr CRect kEditorRect{0, 0, 450, 460};
inline constexpr CRect kMainPageRect{0, 0, 450, 444};
inline constexpr CRect kSettingsPageRect{0, 0, 450, 443};
// The band of the editor background under the preset strip.
inline constexpr CRect kPresetStripBand{0, 442, 450, 460};
inline constexpr std::string_view kVersionText = "v2.5.2";

}  // namespace emberline2::layout
