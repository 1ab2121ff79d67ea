/*
 * Builds the reduced edition's editor as tables that tables() hands out: constexpr rows for the
 * main page, the settings page, the two needle meters and the value entry field, plus a preset
 * strip and a bitmap list built on first use. The strip rows are the full edition's strip rows
 * moved down, retagged and given this edition's background. The bitmap list is this edition's own
 * pictures followed by the full edition's pictures for whatever the strip rows use. Each table is
 * a function-local static, so it is built once; bitmapTable() calls stripTable() itself, so the
 * order of first use does not matter.
 */
#include "editor/emberlet_layout.h"

#include <algorithm>
#include <array>
#include <vector>

#include "editor/shared_layout.h"
#include "presets/strip_layout.h"

namespace emberlet::layout {

namespace {

using C = ControlClass;
using S = LabelStyle;
namespace b = bitmap;

// Mouse-wheel increments for knob(): the coarse one goes to the knee and speed knobs, the fine one
// to high adjust, low adjust, output and release, and the drive step to the drive knob alone.
constexpr float kCoarseStep = 0.03125f;
constexpr float kFineStep = 0.02604167f;
constexpr float kDriveStep = 0.01302084f;

// The settings displays print straight onto the page: they have no background of their own.
constexpr TextLook kSettingsLook{FontSize::VerySmall, {170, 170, 170, 255}, kTransparentCColor,
                                 kTransparentCColor,  Align::Center,        false};
// Unlike kSettingsLook, both colour slots after the text colour are opaque. The entry field
// therefore hides the readout it is placed over.
constexpr TextLook kEntryLook{FontSize::Normal,     {10, 10, 10, 255}, {236, 237, 237, 255},
                              {236, 237, 237, 255}, Align::Center,     false};

// Label areas around a 62-pixel knob: the title above, the scale's ends beside its lowest dots.
constexpr CRect kTitleOver62{-15, -14, 77, -2};
// Offsets relative to a 62-pixel knob's own rectangle. The minimum label, at x -10..10, is centred
// on the knob's left edge. The maximum label, at 52..72, is centred on its right edge at 62.
constexpr CRect kMinUnder62{-10, 45, 10, 54};
constexpr CRect kMaxUnder62{52, 45, 72, 54};

constexpr Label kLatencyLabels[] = {{"LATENCY", {49, 0, 90, 10}, S::Caption, Align::Left}};
constexpr Label kProcessLabels[] = {{"PROCESS", {-12, -13, 54, -1}}};
constexpr Label kStereoMonoLabels[] = {{"CHANNELS", {-10, -12, 50, -1}, S::Caption}};
constexpr Label kLinkLabels[] = {{"LINK", {-10, -13, 50, -1}}};
constexpr Label kMeterScaleLabels[] = {{"SCALE", {-10, 49, 48, 58}, S::Caption}};
constexpr Label kMetersLabels[] = {{"METERS", {-15, -14, 56, -2}}};
constexpr Label kKneeLabels[] = {{"KNEE", kTitleOver62},
                                 {"0", kMinUnder62, S::Scale, Align::Right},
                                 {"100", kMaxUnder62, S::Scale, Align::Left}};
constexpr Label kSpeedLabels[] = {{"SPEED", kTitleOver62},
                                  {"0", kMinUnder62, S::Scale, Align::Right},
                                  {"100", kMaxUnder62, S::Scale, Align::Left}};
// The drive knob is 114 pixels square, so its labels have their own offsets and four scale marks
// instead of two ends.
constexpr Label kDriveLabels[] = {{"DRIVE", {27, -7, 87, 5}},
                                  {"-24", {-4, 86, 20, 95}, S::Scale, Align::Right},
                                  {"-12", {-22, 35, 9, 44}, S::Scale, Align::Right},
                                  {"+12", {105, 35, 136, 44}, S::Scale, Align::Left},
                                  {"+24", {94, 86, 118, 95}, S::Scale, Align::Left}};
constexpr Label kHighAdjustLabels[] = {{"HIGH ADJ", kTitleOver62},
                                       {"-12", kMinUnder62, S::Scale, Align::Right},
                                       {"+12", kMaxUnder62, S::Scale, Align::Left}};
constexpr Label kLowAdjustLabels[] = {{"LOW ADJ", kTitleOver62},
                                      {"-12", kMinUnder62, S::Scale, Align::Right},
                                      {"+12", kMaxUnder62, S::Scale, Align::Left}};
constexpr Label kOutputLabels[] = {{"OUTPUT", kTitleOver62},
                                   {"-12", kMinUnder62, S::Scale, Align::Right},
                                   {"+12", kMaxUnder62, S::Scale, Align::Left}};
constexpr Label kReleaseLabels[] = {{"RELEASE", kTitleOver62},
                                    {"x.25", kMinUnder62, S::Scale, Align::Right},
                                    {"x4", kMaxUnder62, S::Scale, Align::Left}};
constexpr Label kLeftMeterLabels[] = {{"VOQ", {0, -28, 20, -16}, S::Section, Align::Left}};
constexpr Label kMainSwitchLabels[] = {{"EMBERLET", {6, 0, 110, 18}, S::Logo, Align::Left},
                                       {"SETTINGS", {128, 0, 166, 18}, S::Hint, Align::Right}};

// Latency readouts have no parameter and draw the main background under their text. Only the
// samples display carries the LATENCY caption.
constexpr ControlSpec latencyDisplay(std::string_view field, CRect rect, Initial initial, Converter converter,
                                     std::span<const Label> labels = {}) {
  return backDisplay(field, kNoParameter, rect, b::kMainBackground, initial, converter, kLatencyLook, labels);
}

// Every main-page knob is an AnimKnob2 film strip with default 0.5. The frame counts given here
// agree with the stacked counts in kOwnBitmaps; for example, release has 25 frames in both.
constexpr ControlSpec knob(std::string_view field, std::int32_t tag, CRect rect, std::int32_t bitmapId,
                           std::int32_t frames, float wheelIncrement, std::span<const Label> labels) {
  return filmKnob(field, C::AnimKnob2, tag, rect, bitmapId, frames, 0.5f, wheelIncrement, labels);
}

// Rows are created in this order, so later rows lie on top. Knob and button tags are parameter
// indices; the readout is 56 and the page switch 60.
constexpr ControlSpec kMainPage[] = {
    latencyDisplay("msDisplay", {120, 343, 165, 353}, Initial::LatencyMs, Converter::Milliseconds),
    latencyDisplay("samplesDisplay", {167, 343, 212, 353}, Initial::LatencySamples, Converter::Samples, kLatencyLabels),
    onOffButton("processButton", 0, {38, 303, 80, 352}, b::kProcessButton, kProcessLabels),
    onOffButton("stereoMonoButton", 2, {329, 303, 369, 352}, b::kStereoMonoButton, kStereoMonoLabels),
    onOffButton("linkButton", 3, {370, 303, 410, 352}, b::kLinkButton, kLinkLabels),
    onOffButton("meterScaleButton", 15, {206, 88, 244, 135}, b::kMeterScaleButton, kMeterScaleLabels),
    metersSwitch(14, {206, 28, 247, 78}, b::kMetersSwitch, kMetersLabels),
    knob("kneeKnob", 12, {254, 232, 316, 294}, b::kKneeKnob, 41, kCoarseStep, kKneeLabels),
    knob("speedKnob", 4, {45, 158, 107, 220}, b::kSpeedKnob, 41, kCoarseStep, kSpeedLabels),
    knob("driveKnob", 6, {122, 151, 236, 265}, b::kDriveKnob, 49, kDriveStep, kDriveLabels),
    knob("highAdjustKnob", 11, {343, 158, 405, 220}, b::kHighAdjustKnob, 49, kFineStep, kHighAdjustLabels),
    knob("lowAdjustKnob", 9, {253, 158, 315, 220}, b::kLowAdjustKnob, 49, kFineStep, kLowAdjustLabels),
    knob("outputKnob", 13, {343, 232, 405, 294}, b::kOutputKnob, 49, kFineStep, kOutputLabels),
    knob("releaseKnob", 5, {43, 232, 105, 294}, b::kReleaseKnob, 25, kFineStep, kReleaseLabels),
    readout(56, {152, 281, 207, 297}, b::kReadoutGlyphs),
    pageSwitch("mainPageSwitch", 60, {110, 318, 278, 336}, kMainSwitchLabels),
};

// The needle meters are inserted before row kNeedleMetersAt (14), after releaseKnob and before the
// readout, so the readout and page switch draw over them. Adding a row before the readout shifts
// these indices and fails the build here.
static_assert(kMainPage[kNeedleMetersAt - 1].field == "releaseKnob" && kMainPage[kNeedleMetersAt].field == "readout",
              "the needle meters come after the knobs");

// Both meters share tag 17, the range 0..2 and the radii; they differ only in placement and
// pictures. The pivot sits at the rectangle's horizontal middle: the left meter spans 49..194, and
// 49 + 72 gives pivot x 121; the right spans 256..401, giving 328.
constexpr NeedleMeterSpec needleMeter(std::string_view field, CRect rect, std::int32_t scale, std::int32_t cover,
                                      CPoint led, CPoint coverAt, CPoint pivot, std::span<const Label> labels) {
  return {.field = field,
          .tag = 17,
          .rect = rect,
          .scaleBitmap = scale,
          .coverBitmap = cover,
          .ledBitmap = b::kOverLed,
          .ledPosition = led,
          .coverPosition = coverAt,
          .pivot = pivot,
          .innerRadius = 3,
          .outerRadius = 68,
          .minimum = 0,
          .maximum = 2,
          .defaultValue = 0.0001f,
          .initialLevel = 0.00001f,
          .initialOverState = 0.001f,
          .labels = labels};
}

constexpr NeedleMeterSpec kNeedleMeters[] = {
    needleMeter("meterLeft", {49, 34, 194, 127}, b::kLeftScale, b::kLeftCover, {160, 109}, {49, 86}, {121, 119},
                kLeftMeterLabels),
    needleMeter("meterRight", {256, 34, 401, 127}, b::kRightScale, b::kRightCover, {367, 109}, {256, 86}, {328, 119},
                {}),
};

// Settings page.
constexpr CRect kSectionOver{-10, -20, 150, -8};
// Settings labels: the section name sits above the first knob of each group, and the title sits to
// the right of each knob.
constexpr CRect kTitleBeside{42, 12, 140, 24};

constexpr Label kVuIntegrationLabels[] = {{"VU METER", kSectionOver, S::Section, Align::Left},
                                          {"INTEGRATION", kTitleBeside, S::Title, Align::Left}};
constexpr Label kVuReferenceLabels[] = {{"REFERENCE", kTitleBeside, S::Title, Align::Left}};
constexpr Label kPpmIntegrationLabels[] = {{"PPM METER", kSectionOver, S::Section, Align::Left},
                                           {"INTEGRATION", kTitleBeside, S::Title, Align::Left}};
constexpr Label kPpmReturnLabels[] = {{"RETURN", kTitleBeside, S::Title, Align::Left}};
constexpr Label kOverIndicatorLabels[] = {{"OVER LED", kSectionOver, S::Section, Align::Left},
                                          {"THRESHOLD", kTitleBeside, S::Title, Align::Left}};
constexpr Label kSettingsSwitchLabels[] = {{"EMBERLET", {0, 30, 228, 54}, S::Logo, Align::Center},
                                           {"SETTINGS", {0, 58, 228, 70}, S::Title},
                                           {"CLICK HERE TO RETURN", {0, 75, 228, 84}, S::Hint}};

// Shared by settingsKnob() and the knob's stackedBitmap entry, so the frame counts cannot drift
// apart.
constexpr std::int32_t kSettingsKnobFrames = 51;

// Settings knobs pass std::nullopt for the wheel increment, unlike the main-page knobs, and each
// takes its own default value.
constexpr ControlSpec settingsKnob(std::string_view field, std::int32_t tag, CRect rect, float defaultValue,
                                   std::span<const Label> labels) {
  return filmKnob(field, C::AnimKnob2, tag, rect, b::kSettingsKnob, kSettingsKnobFrames, defaultValue, std::nullopt,
                  labels);
}

// The display's parameter is its knob's tag, and it prints that parameter's display value straight
// onto the page.
constexpr ControlSpec settingsDisplay(std::string_view field, std::int32_t parameter, CRect rect, Converter converter) {
  return backDisplay(field, parameter, rect, kNoBitmap, Initial::DisplayValue, converter, kSettingsLook);
}

// Each knob is followed by its display for the same parameter, 23 to 27, placed just below it. For
// example, the VU integration knob spans y 165..202 and its display spans 202..214.
constexpr ControlSpec kSettingsPage[] = {
    settingsKnob("vuIntegrationKnob", 23, {61, 165, 99, 202}, 0.5f, kVuIntegrationLabels),
    settingsDisplay("vuIntegrationDisplay", 23, {55, 202, 105, 214}, Converter::Milliseconds),
    settingsKnob("vuReferenceKnob", 24, {61, 215, 99, 252}, 0.5f, kVuReferenceLabels),
    settingsDisplay("vuReferenceDisplay", 24, {55, 253, 105, 265}, Converter::DecibelFS),
    settingsKnob("ppmIntegrationKnob", 25, {261, 165, 299, 202}, 0.52f, kPpmIntegrationLabels),
    settingsDisplay("ppmIntegrationDisplay", 25, {255, 202, 305, 214}, Converter::Milliseconds),
    settingsKnob("ppmReturnKnob", 26, {261, 215, 299, 252}, 0.72365f, kPpmReturnLabels),
    settingsDisplay("ppmReturnDisplay", 26, {255, 253, 305, 265}, Converter::Milliseconds),
    settingsKnob("overIndicatorKnob", 27, {61, 293, 99, 330}, 0.2222222f, kOverIndicatorLabels),
    settingsDisplay("overIndicatorDisplay", 27, {65, 331, 95, 343}, Converter::Integer),
    versionLabel({293, 45, 329, 55}, kVersionText),
    pageSwitch("settingsPageSwitch", 61, {110, 36, 338, 134}, kSettingsSwitchLabels),
};

// The preset strip: the full edition's controls and film strips, lower down, with this edition's
// tags and background.
constexpr presets::StripLayout kFullStrip = presets::kEmberline2Strip;
constexpr presets::StripLayout kStrip = presets::kEmberletStrip;
// One vertical offset moves the whole strip. The assert below checks that every other edge of the
// strip differs by the same amount.
constexpr CCoord kStripShift = kStrip.top - kFullStrip.top;
static_assert(kStrip.bottom - kFullStrip.bottom == kStripShift &&
                  kStrip.defaultButtonsTop - kFullStrip.defaultButtonsTop == kStripShift &&
                  kStrip.defaultButtonsBottom - kFullStrip.defaultButtonsBottom == kStripShift,
              "the strip moves as a whole");
// stripControl() relies on these: strip tags start at 66, and the strip background is this
// edition's main background.
static_assert(kStrip.tagBase == kPresetTagBase && kStrip.backgroundId == b::kMainBackground);

// Keeps the control's offset from the strip's tag base. A full-edition strip control at the full
// base + 3 becomes 66 + 3 = 69. The rectangle moves by kStripShift. Only controls drawn on the
// full edition's background get this edition's background, and only menus (non-zero column count)
// take this strip's column count.
ControlSpec stripControl(ControlSpec control) {
  control.tag += kStrip.tagBase - kFullStrip.tagBase;
  control.rect.offset(0, kStripShift);
  if (control.bitmap == kFullStrip.backgroundId) control.bitmap = kStrip.backgroundId;
  if (control.menuEntriesPerColumn != 0) control.menuEntriesPerColumn = kStrip.menuEntriesPerColumn;
  return control;
}

using StripTable = std::array<ControlSpec, presets::kStripRows.size()>;

// std::transform writes one row per full-edition strip row into a fixed array of kStripRows.size()
// rows, so the full strip must not have more rows than that.
const StripTable& stripTable() {
  static const StripTable kTable = [] {
    StripTable table{};
    const auto full = emberline2::layout::tables().presetStrip;
    std::transform(full.begin(), full.end(), table.begin(), stripControl);
    return table;
  }();
  return kTable;
}

// Kept outside the page tables. Its rectangle is the readout's (152, 281..297) widened by two
// pixels above and below.
constexpr ControlSpec kValueEntry{
    .field = "valueEntry", .kind = C::MyTextEdit, .tag = 65, .rect = {152, 279, 207, 299}, .text = kEntryLook};

constexpr BitmapSpec kOwnBitmaps[] = {
    {b::kMainBackground, "main background", 450, 377},
    {b::kSettingsBackground, "settings background", 450, 360},
    stackedBitmap(b::kMetersSwitch, "meters switch", 41, 3, 50),
    stackedBitmap(b::kMeterScaleButton, "meter scale button", 38, 2, 47),
    stackedBitmap(b::kKneeKnob, "knee knob", 62, 41, 62),
    stackedBitmap(b::kSpeedKnob, "speed knob", 62, 41, 62),
    stackedBitmap(b::kDriveKnob, "drive knob", 114, 49, 114),
    stackedBitmap(b::kHighAdjustKnob, "high adjust knob", 62, 49, 62),
    stackedBitmap(b::kLowAdjustKnob, "low adjust knob", 62, 49, 62),
    stackedBitmap(b::kProcessButton, "process button", 42, 2, 49),
    stackedBitmap(b::kStereoMonoButton, "stereo-mono button", 40, 2, 49),
    stackedBitmap(b::kLinkButton, "link button", 40, 2, 49),
    stackedBitmap(b::kReadoutGlyphs, "readout glyphs", 9, 18, 17),
    stackedBitmap(b::kOutputKnob, "output knob", 62, 49, 62),
    stackedBitmap(b::kReleaseKnob, "release knob", 62, 25, 62),
    stackedBitmap(b::kOverLed, "over LED", 21, 3, 21),
    {b::kLeftScale, "left meter scale", 145, 78},
    {b::kLeftCover, "bmp19029.png", 146, 41},
    {b::kRightScale, "right meter scale", 145, 78},
    {b::kRightCover, "bmp19031.png", 146, 41},
    stackedBitmap(b::kSettingsKnob, "settings knob", 38, kSettingsKnobFrames, 37),
};

// The strip's film strips are the full edition's pictures at the full edition's sizes.
const std::vector<BitmapSpec>& bitmapTable() {
  // Appends the full edition's spec for each strip control's bitmap that the full edition's table
  // knows. A bitmap it does not know adds nothing.
  static const std::vector<BitmapSpec> kTable = [] {
    std::vector<BitmapSpec> table(std::begin(kOwnBitmaps), std::end(kOwnBitmaps));
    for (const ControlSpec& control : stripTable())
      if (const BitmapSpec* spec = emberline2::layout::tables().findBitmap(control.bitmap)) table.push_back(*spec);
    return table;
  }();
  return kTable;
}

}  // namespace

// The spans point into the static arrays and the function-local statics above, which live for the
// whole program. stripTable() and bitmapTable() are built here on the first call if nothing has
// built them before.
const LayoutTables& tables() noexcept {
  static const LayoutTables kTables{kMainPage, kSettingsPage, stripTable(), kValueEntry, bitmapTable(), kNeedleMeters};
  return kTables;
}

}  // namespace emberlet::layout
