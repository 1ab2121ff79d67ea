#include "editor/emberline1_layout.h"

#include <vector>

namespace emberline::layout {

namespace {

namespace full = emberline2::layout;
using S = LabelStyle;

// The full edition's tags whose number changes. Parameters below 24 keep their numbers, the two
// page-switch areas, LEDs and fields sit eight further on, as the strip does.
struct Renumbered {
  std::int32_t full;
  std::int32_t first;
};
constexpr Renumbered kRenumbered[] = {
    {23, 27},      // the kept millisecond time
    {24, 28},      // FineTune
    {25, 35},      // MeterScale: both needle meters
    {26, kNoTag},  // WEQ: no button, and its program slot means nothing here
    {27, 32},      // Long
    {28, 33},      // Auto
    {29, 34},      // Brickwall
    {30, 36},      // L R
    {43, 49},      // VU Integr
    {44, 50},      // VU Refer
    {45, 51},      // PPM Integr
    {46, 52},      // PPM Return
    {47, 53},      // OverIndic
    {48, 54},      // Knob Mode
    {50, 56},      // readout
    {52, 60},      // main page switch
    {53, 61},      // settings page switch
    {54, 62},      // left over LED
    {55, 63},      // right over LED
    {56, 64},      // latency area
    {57, 65},      // channel selector
    {58, 66},      // value entry field
};

constexpr std::int32_t kLastKeptTag = 22;

// The first edition's name has no number after it.
constexpr Label kMainSwitchLabels[] = {{"EMBERLINE", {6, 0, 110, 18}, S::Logo, Align::Left},
                                       {"SETTINGS", {128, 0, 166, 18}, S::Hint, Align::Right}};
constexpr Label kSettingsSwitchLabels[] = {{"EMBERLINE", {0, 30, 228, 54}, S::Logo, Align::Center},
                                           {"SETTINGS", {0, 58, 228, 70}, S::Title},
                                           {"CLICK HERE TO RETURN", {0, 75, 228, 84}, S::Hint}};

struct OwnLabels {
  std::string_view field;
  std::span<const Label> labels;
};
constexpr OwnLabels kOwnLabels[] = {{"mainPageSwitch", kMainSwitchLabels},
                                    {"settingsPageSwitch", kSettingsSwitchLabels}};

struct OwnBitmap {
  std::int32_t full;
  std::int32_t first;
};
constexpr OwnBitmap kOwnBitmaps[] = {{full::bitmap::kMainBackground, bitmap::kMainBackground},
                                     {full::bitmap::kProcessButton, bitmap::kProcessButton}};
constexpr std::int32_t kUnusedBitmap = full::bitmap::kWeqButton;
constexpr std::string_view kDroppedControl = "weqButton";

std::int32_t ownBitmap(std::int32_t id) noexcept {
  for (const OwnBitmap& own : kOwnBitmaps)
    if (own.full == id) return own.first;
  return id;
}

std::int32_t renumbered(std::int32_t tag) noexcept {
  return tag == kNoTag ? kNoTag : tagFromFullEdition(tag);
}

ControlSpec firstEditionControl(ControlSpec control) {
  control.tag = renumbered(control.tag);
  control.parameter = control.parameter == kNoParameter ? kNoParameter : tagFromFullEdition(control.parameter);
  control.bitmap = ownBitmap(control.bitmap);
  control.secondBitmap = ownBitmap(control.secondBitmap);
  for (const OwnLabels& own : kOwnLabels)
    if (own.field == control.field) control.labels = own.labels;
  return control;
}

std::vector<ControlSpec> firstEditionTable(std::span<const ControlSpec> fullTable) {
  std::vector<ControlSpec> table;
  for (const ControlSpec& control : fullTable)
    if (control.field != kDroppedControl) table.push_back(firstEditionControl(control));
  return table;
}

struct OwnTables {
  std::vector<ControlSpec> mainPage = firstEditionTable(full::tables().mainPage);
  std::vector<ControlSpec> settingsPage = firstEditionTable(full::tables().settingsPage);
  std::vector<ControlSpec> presetStrip = firstEditionTable(full::tables().presetStrip);
  ControlSpec valueEntry = firstEditionControl(full::tables().valueEntry);
  std::vector<BitmapSpec> bitmaps = [] {
    std::vector<BitmapSpec> result;
    for (BitmapSpec spec : full::tables().bitmaps) {
      if (spec.id == kUnusedBitmap) continue;
      spec.id = ownBitmap(spec.id);
      result.push_back(spec);
    }
    return result;
  }();
};

}  // namespace

std::int32_t tagFromFullEdition(std::int32_t tag) noexcept {
  if (tag >= 0 && tag <= kLastKeptTag) return tag;
  if (tag >= full::kPresetTagBase) return tag - full::kPresetTagBase + kPresetTagBase;
  for (const Renumbered& r : kRenumbered)
    if (r.full == tag) return r.first;
  return kNoTag;
}

const LayoutTables& tables() noexcept {
  static const OwnTables kOwn;
  static const LayoutTables kTables{kOwn.mainPage, kOwn.settingsPage, kOwn.presetStrip, kOwn.valueEntry, kOwn.bitmaps};
  return kTables;
}

}  // namespace emberline::layout
