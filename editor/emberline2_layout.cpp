/*
 * Describes the full edition's editor as constexpr tables: one ControlSpec row for each control on
 * the main page, the settings page and the preset strip, a row for the value entry field, and the
 * list of bitmaps with their sizes and frame layout. Small builder functions make the rows for
 * shapes that recur, such as main knobs, meters, LEDs, settings knobs, settings displays and strip
 * buttons. Label arrays give each control its captions as rectangles relative to the control.
 * tables() bundles the five tables into one static LayoutTables for the factory to walk. The sizes
 * of the strip bitmaps are taken from the strip rows, and a static_assert checks at compile time
 * that each one found its row.
 */
#include "editor/emberline2_layout.h"

#include <algorithm>
#include <array>

#include "editor/shared_layout.h"

namespace emberline2::layout {

namespace {

using C = ControlClass;
using S = LabelStyle;
namespace b = bitmap;

// The main knobs, both meter faces and the drive knob all use this frame count in their rows and
// in their bitmap entries, so the two always agree.
constexpr std::int32_t kKnobFrames = 101;
// Used both by settingsKnob and by the settings knob bitmap entry, so the rows and the strip
// cannot disagree.
constexpr std::int32_t kSettingsKnobFrames = 51;
// Mouse-wheel steps per knob group: the percent knobs use kPercentStep, the gain, frequency and
// release knobs use kFineStep, and only the drive knob uses kDriveStep.
constexpr float kPercentStep = 0.03125f;
constexpr float kFineStep = 0.0260416698f;
constexpr float kDriveStep = 0.0130208395f;

// The settings displays print light text on a dark window.
constexpr TextLook kSettingsLook{FontSize::VerySmall, {170, 170, 170, 255}, kTransparentCColor,
                                 kTransparentCColor,  Align::Center,        true};
// Used by the value entry field: dark text on a light face. backgroundUnderneath is false, so the
// field fills its own back colour instead of showing the page behind it.
constexpr TextLook kEntryLook{FontSize::Normal,     {10, 10, 10, 255}, {236, 237, 220, 255},
                              {236, 237, 220, 255}, Align::Center,     false};
// Used by the preset name field, which draws the page picture under its text.
constexpr TextLook kNameLook{FontSize::Small,   {36, 36, 32, 255}, {209, 227, 238, 255},
                             {36, 36, 32, 255}, Align::Center,     true};

// Label areas of the common knob shapes, relative to the knob's rectangle. Scale ends sit beside the
// lowest and highest scale dots, the title above the knob.
constexpr CRect kTitleOver60{-15, -14, 75, -2};
// The offsets are from the knob's corner. For the knee knob at {46, 167, 106, 217}, kMinUnder50
// puts "0" at {36, 208, 57, 217} and kMaxUnder50 puts "100" at {95, 208, 116, 217}.
constexpr CRect kMinUnder50{-10, 41, 11, 50};
constexpr CRect kMaxUnder50{49, 41, 70, 50};
// These are the same scale-end rectangles, three pixels lower, for the 56-pixel-high knobs (high
// frequency, low frequency, release) instead of the 50-pixel-high ones.
constexpr CRect kMinUnder56{-10, 44, 11, 53};
constexpr CRect kMaxUnder56{49, 44, 70, 53};
// Each title is centred over a button of the width in its name: -12..48 has its middle at 18 over
// a 36-wide button, -11..49 has its middle at 19 over 38, and -15..40 has its middle at 12.5 over
// 25.
constexpr CRect kTitleOverButton36{-12, -13, 48, -1};
constexpr CRect kTitleOverButton38{-11, -13, 49, -1};
constexpr CRect kTitleOverButton25{-15, -12, 40, -1};

// Main page.
constexpr Label kLatencyLabels[] = {{"LATENCY", {-44, 0, -5, 14}, S::Caption, Align::Right}};
constexpr Label kProcessLabels[] = {{"PROCESS", kTitleOverButton36}};
constexpr Label kLongLabels[] = {{"LONG", kTitleOverButton25, S::Caption}};
constexpr Label kAutoLabels[] = {{"AUTO", kTitleOverButton25, S::Caption}};
constexpr Label kBrickwallLabels[] = {{"BRICKWALL", {-20, -12, 45, -1}, S::Caption}};
constexpr Label kWeqLabels[] = {{"WEQ", kTitleOverButton38}};
constexpr Label kModeLabels[] = {{"MODE", kTitleOverButton36}};
constexpr Label kChannelLabels[] = {{"CHANNEL", {-8, -11, 53, -2}, S::Caption}};
constexpr Label kLinkLabels[] = {{"LINK", kTitleOverButton38}};
constexpr Label kMeterTypeLabels[] = {{"TYPE", {-10, 52, 50, 61}, S::Caption}};
constexpr Label kMetersLabels[] = {{"METERS", {-15, -14, 55, -2}}};
// Section headings ride on a knob's label list; DYNAMICS is placed far above the knee knob so that
// it heads the whole column.
constexpr Label kKneeLabels[] = {{"DYNAMICS", {-40, -32, 100, -20}, S::Section},
                                 {"KNEE", kTitleOver60},
                                 {"0", kMinUnder50, S::Scale, Align::Right},
                                 {"100", kMaxUnder50, S::Scale, Align::Left}};
constexpr Label kSpeedLabels[] = {
    {"SPEED", kTitleOver60}, {"0", kMinUnder50, S::Scale, Align::Right}, {"100", kMaxUnder50, S::Scale, Align::Left}};
// The drive knob is 113 by 93 pixels and has no shared label shape, so each scale mark is placed
// on its own around the arc.
constexpr Label kDriveLabels[] = {{"DRIVE", {16, -26, 97, -14}},        {"-24", {3, 80, 33, 89}, S::Scale},
                                  {"-12", {-8, 21, 22, 30}, S::Scale},  {"0", {42, -12, 72, -3}, S::Scale},
                                  {"+12", {91, 21, 121, 30}, S::Scale}, {"+24", {80, 80, 110, 89}, S::Scale}};
constexpr Label kHighFreqLabels[] = {{"HIGH FREQ", kTitleOver60},
                                     {"1k", kMinUnder56, S::Scale, Align::Right},
                                     {"16k", kMaxUnder56, S::Scale, Align::Left}};
constexpr Label kHighAdjustLabels[] = {{"HIGH ADJ", kTitleOver60},
                                       {"-12", kMinUnder50, S::Scale, Align::Right},
                                       {"+12", kMaxUnder50, S::Scale, Align::Left}};
constexpr Label kLowFreqLabels[] = {{"LOW FREQ", kTitleOver60},
                                    {"25", kMinUnder56, S::Scale, Align::Right},
                                    {"400", kMaxUnder56, S::Scale, Align::Left}};
// The EQUALISER heading is attached to the low adjust knob and is 163 pixels wide, enough to span
// both equaliser columns.
constexpr Label kLowAdjustLabels[] = {{"EQUALISER", {-6, -32, 157, -20}, S::Section},
                                      {"LOW ADJ", kTitleOver60},
                                      {"-12", kMinUnder50, S::Scale, Align::Right},
                                      {"+12", kMaxUnder50, S::Scale, Align::Left}};
constexpr Label kOutputLabels[] = {{"OUTPUT", kTitleOver60},
                                   {"-12", kMinUnder50, S::Scale, Align::Right},
                                   {"+12", kMaxUnder50, S::Scale, Align::Left}};
constexpr Label kMixLabels[] = {
    {"MIX", kTitleOver60}, {"DRY", kMinUnder50, S::Scale, Align::Right}, {"WET", kMaxUnder50, S::Scale, Align::Left}};
constexpr Label kCeilingLabels[] = {{"CEILING", kTitleOver60},
                                    {"-12", kMinUnder50, S::Scale, Align::Right},
                                    {"+12", kMaxUnder50, S::Scale, Align::Left}};
constexpr Label kReleaseLabels[] = {{"RELEASE", kTitleOver60},
                                    {"x.25", kMinUnder56, S::Scale, Align::Right},
                                    {"x4", kMaxUnder56, S::Scale, Align::Left}};
// The VOQ section heading is attached to the left meter; the right meter carries only its caption.
constexpr Label kMeterLeftLabels[] = {{"VOQ", {0, -28, 20, -16}, S::Section, Align::Left},
                                      {"LEFT", {0, 72, 60, 81}, S::Caption, Align::Left}};
constexpr Label kMeterRightLabels[] = {{"RIGHT", {0, 72, 60, 81}, S::Caption, Align::Left}};
constexpr Label kLedLabels[] = {{"OVER", {-32, 6, -3, 15}, S::Caption, Align::Right}};
// The logo, its accent and the hint lie across the 169-pixel width of the main page switch, so the
// click that turns the page lands on the text.
constexpr Label kMainSwitchLabels[] = {{"EMBERLINE", {6, 0, 110, 18}, S::Logo, Align::Left},
                                       {"2", {112, 0, 126, 18}, S::LogoAccent, Align::Left},
                                       {"SETTINGS", {128, 0, 166, 18}, S::Hint, Align::Right}};

// Latency displays follow no parameter. The Initial value decides what they show, and they draw on
// the main background with the shared latency look.
constexpr ControlSpec latencyDisplay(std::string_view field, CRect rect, Initial initial, Converter converter) {
  return backDisplay(field, kNoParameter, rect, b::kMainBackground, initial, converter, kLatencyLook);
}

// Every main knob except the drive knob is built through this, as AnimKnob2 with 101 frames. The
// factory then takes the frame height from the bitmap: the percent knob strip gives 50.
constexpr ControlSpec mainKnob(std::string_view field, std::int32_t tag, CRect rect, std::int32_t bitmapId,
                               float defaultValue, float wheelIncrement, std::span<const Label> labels) {
  return filmKnob(field, C::AnimKnob2, tag, rect, bitmapId, kKnobFrames, defaultValue, wheelIncrement, labels);
}

// Both meters carry tag 25 and differ only in field, rectangle and labels. The row's frameHeight
// of 70 matches the face bitmap entries, although makeMeter takes the height from the bitmap.
constexpr ControlSpec meter(std::string_view field, CRect rect, std::span<const Label> labels) {
  return {.field = field,
          .kind = C::MovieMeter,
          .tag = 25,
          .rect = rect,
          .bitmap = b::kMeterFace,
          .secondBitmap = b::kMeterFaceWide,
          .frames = kKnobFrames,
          .frameHeight = 70,
          .maximum = 1.44f,
          .labels = labels};
}

// Over LEDs have Initial::Fixed and no parameter. The row's 6 frames of 21 pixels match the over
// LED bitmap entry.
constexpr ControlSpec overLed(std::string_view field, std::int32_t tag, CRect rect) {
  return {.field = field,
          .kind = C::MovieLED,
          .tag = tag,
          .rect = rect,
          .bitmap = b::kOverLed,
          .frames = 6,
          .frameHeight = 21,
          .initial = Initial::Fixed,
          .labels = kLedLabels};
}

// The WEQ button row, tag 26, is the control the first edition leaves out. The channel selector,
// drive knob and knob mode switch are written out in full because no builder covers their shapes.
constexpr ControlSpec kMainPage[] = {
    latencyDisplay("msDisplay", {120, 428, 165, 438}, Initial::LatencyMs, Converter::Milliseconds),
    latencyDisplay("samplesDisplay", {167, 428, 212, 438}, Initial::LatencySamples, Converter::Samples),
    {.field = "latencyArea", .kind = C::ClickRect, .tag = 56, .rect = {120, 426, 220, 440}, .labels = kLatencyLabels},
    onOffButton("processButton", 0, {42, 398, 78, 438}, b::kProcessButton, kProcessLabels),
    onOffButton("longButton", 27, {107, 356, 132, 381}, b::kLongButton, kLongLabels),
    onOffButton("autoButton", 28, {107, 317, 132, 342}, b::kAutoButton, kAutoLabels),
    onOffButton("brickwallButton", 29, {219, 337, 244, 362}, b::kBrickwallButton, kBrickwallLabels),
    onOffButton("weqButton", 26, {248, 398, 286, 438}, b::kWeqButton, kWeqLabels),
    onOffButton("modeButton", 1, {290, 398, 326, 438}, b::kModeButton, kModeLabels),
    {.field = "channelButton",
     .kind = C::MyLRUDButton,
     .tag = 57,
     .parameter = 57,
     .rect = {326, 388, 377, 436},
     .bitmap = b::kChannelSelector,
     .frames = 4,
     .frameHeight = 48,
     .initial = Initial::Parameter,
     .labels = kChannelLabels},
    onOffButton("linkButton", 3, {371, 398, 409, 438}, b::kLinkButton, kLinkLabels),
    onOffButton("meterTypeButton", 22, {206, 88, 246, 138}, b::kMeterTypeButton, kMeterTypeLabels),
    metersSwitch(21, {206, 28, 246, 78}, b::kMetersSwitch, kMetersLabels),
    mainKnob("kneeKnob", 5, {46, 167, 106, 217}, b::kPercentKnob, 0.5f, kPercentStep, kKneeLabels),
    mainKnob("speedKnob", 6, {46, 245, 106, 295}, b::kPercentKnob, 0.5f, kPercentStep, kSpeedLabels),
    {.field = "driveKnob",
     .kind = C::AnimKnob3,
     .tag = 4,
     .parameter = 4,
     .rect = {122, 162, 235, 255},
     .bitmap = b::kDriveKnob,
     .frames = kKnobFrames,
     .frameWidth = 113,
     .frameHeight = 93,
     .defaultValue = 0.5f,
     .wheelIncrement = kDriveStep,
     .initial = Initial::Parameter,
     .labels = kDriveLabels},
    mainKnob("highFreqKnob", 10, {345, 242, 405, 298}, b::kHighFreqKnob, 0.5f, kFineStep, kHighFreqLabels),
    mainKnob("highAdjustKnob", 8, {345, 167, 405, 217}, b::kGainKnob, 0.5f, kFineStep, kHighAdjustLabels),
    mainKnob("lowFreqKnob", 11, {254, 242, 314, 298}, b::kLowFreqKnob, 0.5f, kFineStep, kLowFreqLabels),
    mainKnob("lowAdjustKnob", 9, {254, 167, 314, 217}, b::kGainKnob, 0.5f, kFineStep, kLowAdjustLabels),
    mainKnob("outputKnob", 14, {345, 324, 405, 374}, b::kGainKnob, 0.5f, kFineStep, kOutputLabels),
    mainKnob("mixKnob", 12, {253, 323, 313, 373}, b::kPercentKnob, 1.0f, kPercentStep, kMixLabels),
    mainKnob("ceilingKnob", 13, {150, 324, 210, 374}, b::kGainKnob, 0.5f, kFineStep, kCeilingLabels),
    mainKnob("releaseKnob", 7, {46, 320, 106, 376}, b::kReleaseKnob, 0.5f, kFineStep, kReleaseLabels),
    meter("meterLeft", {54, 40, 190, 110}, kMeterLeftLabels),
    meter("meterRight", {261, 40, 397, 110}, kMeterRightLabels),
    readout(50, {152, 281, 207, 297}, b::kReadoutGlyphs),
    overLed("ledLeft", 54, {160, 109, 181, 130}),
    overLed("ledRight", 55, {367, 109, 388, 130}),
    pageSwitch("mainPageSwitch", 52, {78, 404, 247, 422}, kMainSwitchLabels),
};

// Settings page.
constexpr CRect kSettingsTitle{-15, -15, 45, -3};
// Puts a settings title to the right of a 30-pixel knob, about level with its middle.
constexpr CRect kTitleBeside{38, 9, 130, 21};
// A section heading 17 pixels above the first knob of a settings group.
constexpr CRect kSectionOver{-10, -17, 140, -5};

constexpr Label kLowLabels[] = {{"LOW", kSettingsTitle}};
constexpr Label kHighLabels[] = {{"HIGH", kSettingsTitle}};
// Both mid knobs carry a section heading in addition to MID, and it is centred wide over the whole
// low/mid/high group.
constexpr Label kMidSatLabels[] = {{"SATURATION", {-70, -33, 100, -21}, S::Section}, {"MID", kSettingsTitle}};
constexpr Label kMidRelLabels[] = {{"BAND RELEASE", {-70, -33, 100, -21}, S::Section}, {"MID", kSettingsTitle}};
constexpr Label kVuIntegrationLabels[] = {{"VU METER", kSectionOver, S::Section, Align::Left},
                                          {"INTEGRATION", kTitleBeside, S::Title, Align::Left}};
constexpr Label kVuReferenceLabels[] = {{"REFERENCE", kTitleBeside, S::Title, Align::Left}};
constexpr Label kPpmIntegrationLabels[] = {{"PPM METER", kSectionOver, S::Section, Align::Left},
                                           {"INTEGRATION", kTitleBeside, S::Title, Align::Left}};
constexpr Label kPpmReturnLabels[] = {{"RETURN", kTitleBeside, S::Title, Align::Left}};
constexpr Label kOverIndicatorLabels[] = {{"OVER LED", kSectionOver, S::Section, Align::Left},
                                          {"THRESHOLD", kTitleBeside, S::Title, Align::Left}};
constexpr Label kFineTuneLabels[] = {{"FINE TUNE", {-10, -17, 70, -5}, S::Section, Align::Left},
                                     {"RANGE", kTitleBeside, S::Title, Align::Left}};
constexpr Label kKnobModeLabels[] = {{"KNOB MODE", {-30, -25, 65, -13}, S::Section, Align::Left},
                                     {"CIRCULAR", {20, 0, 70, 14}, S::Caption, Align::Left},
                                     {"LINEAR", {20, 15, 70, 29}, S::Caption, Align::Left}};
// The labels span the switch's whole 228-pixel width (110..338), so a click anywhere on the title
// block returns to the main page.
constexpr Label kSettingsSwitchLabels[] = {{"EMBERLINE", {55, 30, 160, 54}, S::Logo, Align::Left},
                                           {"2", {163, 30, 177, 54}, S::LogoAccent, Align::Left},
                                           {"SETTINGS", {0, 58, 228, 70}, S::Title},
                                           {"CLICK HERE TO RETURN", {0, 75, 228, 84}, S::Hint}};

// The class defaults to AnimKnob; only the over indicator knob passes AnimKnob2. No wheel
// increment is given, so these knobs keep the kit's step.
constexpr ControlSpec settingsKnob(std::string_view field, std::int32_t tag, CRect rect, float defaultValue,
                                   std::span<const Label> labels, ControlClass kind = C::AnimKnob) {
  return filmKnob(field, kind, tag, rect, b::kSettingsKnob, kSettingsKnobFrames, defaultValue, std::nullopt, labels);
}

// Each display repeats its knob's parameter and shows that parameter's value through the
// converter. With kSettingsLook it draws the settings background under its text.
constexpr ControlSpec settingsDisplay(std::string_view field, std::int32_t parameter, CRect rect, Converter converter) {
  return backDisplay(field, parameter, rect, b::kSettingsBackground, Initial::DisplayValue, converter, kSettingsLook);
}

// Knobs and displays come in pairs that share a parameter, and each display sits directly under
// its knob: the low saturation knob ends at y = 220 and its display starts at 221.
constexpr ControlSpec kSettingsPage[] = {
    settingsKnob("lowSatKnob", 15, {65, 190, 95, 220}, 0.5f, kLowLabels),
    settingsDisplay("lowSatDisplay", 15, {55, 221, 105, 235}, Converter::Decibel),
    settingsKnob("midSatKnob", 16, {112, 190, 142, 220}, 0.5f, kMidSatLabels),
    settingsDisplay("midSatDisplay", 16, {102, 221, 152, 235}, Converter::Decibel),
    settingsKnob("highSatKnob", 17, {158, 190, 188, 220}, 0.5f, kHighLabels),
    settingsDisplay("highSatDisplay", 17, {148, 221, 198, 235}, Converter::Decibel),
    settingsKnob("lowRelKnob", 18, {263, 190, 293, 220}, 0.5f, kLowLabels),
    settingsDisplay("lowRelDisplay", 18, {253, 221, 303, 235}, Converter::Multiplier),
    settingsKnob("midRelKnob", 19, {310, 190, 340, 220}, 0.5f, kMidRelLabels),
    settingsDisplay("midRelDisplay", 19, {300, 221, 350, 235}, Converter::Multiplier),
    settingsKnob("highRelKnob", 20, {356, 190, 386, 220}, 0.5f, kHighLabels),
    settingsDisplay("highRelDisplay", 20, {346, 221, 396, 235}, Converter::Multiplier),
    settingsKnob("vuIntegrationKnob", 43, {65, 260, 95, 290}, 0.5f, kVuIntegrationLabels),
    settingsDisplay("vuIntegrationDisplay", 43, {60, 291, 100, 305}, Converter::Milliseconds),
    settingsKnob("vuReferenceKnob", 44, {65, 309, 95, 339}, 0.4f, kVuReferenceLabels),
    settingsDisplay("vuReferenceDisplay", 44, {55, 340, 105, 354}, Converter::DecibelFS),
    settingsKnob("ppmIntegrationKnob", 45, {264, 260, 294, 290}, 0.5f, kPpmIntegrationLabels),
    settingsDisplay("ppmIntegrationDisplay", 45, {254, 291, 304, 305}, Converter::Milliseconds),
    settingsKnob("ppmReturnKnob", 46, {264, 309, 294, 339}, 0.5f, kPpmReturnLabels),
    settingsDisplay("ppmReturnDisplay", 46, {254, 340, 304, 354}, Converter::Milliseconds),
    settingsKnob("overIndicatorKnob", 47, {65, 381, 95, 411}, 0.2222222f, kOverIndicatorLabels, C::AnimKnob2),
    settingsDisplay("overIndicatorDisplay", 47, {65, 412, 95, 426}, Converter::Integer),
    settingsKnob("fineTuneKnob", 24, {264, 381, 294, 411}, 1.0f, kFineTuneLabels),
    settingsDisplay("fineTuneDisplay", 24, {264, 412, 294, 426}, Converter::Percent),
    {.field = "knobModeSwitch",
     .kind = C::VerticalSwitch,
     .tag = 48,
     .parameter = 48,
     .rect = {375, 389, 390, 418},
     .bitmap = b::kKnobModeSwitch,
     .frames = 2,
     .frameHeight = 29,
     .positions = 2,
     .initial = Initial::Parameter,
     .labels = kKnobModeLabels},
    versionLabel({300, 45, 329, 55}, kVersionText),
    pageSwitch("settingsPageSwitch", 53, {110, 36, 338, 134}, kSettingsSwitchLabels),
};

// Preset strip, in the order the strip creates its controls.
constexpr Label kMemoALabels[] = {{"A", {12, 0, 22, 14}, S::Caption}};
constexpr Label kMemoBLabels[] = {{"B", {12, 0, 22, 14}, S::Caption}};

// A strip button's tag is its offset from kPresetTagBase. It has 3 frames, each as high as the
// control, so loadBank, 14 pixels high, gets frames of 14.
constexpr ControlSpec stripButton(std::string_view field, C kind, std::int32_t tagOffset, CRect rect,
                                  std::int32_t bitmapId, std::span<const Label> labels = {}, bool doubleClick = false) {
  return {.field = field,
          .kind = kind,
          .tag = kPresetTagBase + tagOffset,
          .rect = rect,
          .bitmap = bitmapId,
          .frames = 3,
          .frameHeight = static_cast<std::int32_t>(rect.getHeight()),
          .doubleClick = doubleClick,
          .labels = labels};
}

// The preset strip creates its controls by position, so reordering these rows would give controls
// the wrong specs. Tags are offsets from kPresetTagBase. The program rocker's minimum of -1.0 is
// its own.
constexpr ControlSpec kPresetStrip[] = {
    {.field = "nameField",
     .kind = C::TextEdit,
     .tag = kPresetTagBase,
     .rect = {175, 443.5, 292, 458.5},
     .bitmap = b::kMainBackground,
     .text = kNameLook},
    {.field = "programMenu",
     .kind = C::OptionMenu,
     .tag = kPresetTagBase + 12,
     .rect = {293, 444, 305, 458},
     .bitmap = b::kMainBackground,
     .text = {.backgroundUnderneath = true},
     .menuEntriesPerColumn = 15},
    {.field = "programRocker",
     .kind = C::PresetRockerSwitch,
     .tag = kPresetTagBase + 1,
     .rect = {313, 444, 344, 458},
     .bitmap = b::kProgramRocker,
     .frames = 5,
     .frameHeight = 14,
     .minimum = -1.0f},
    stripButton("loadBank", C::SaveLoadButton, 2, {70, 444, 82, 458}, b::kLoadBank),
    stripButton("saveBank", C::SaveLoadButton, 3, {20, 444, 32, 458}, b::kSaveBank),
    stripButton("defaultBank", C::PresetKickButton, 13, {32, 446, 69, 456}, b::kDefaultBankButton, {}, true),
    stripButton("loadPreset", C::SaveLoadButton, 4, {150, 444, 162, 458}, b::kLoadPreset),
    stripButton("savePreset", C::SaveLoadButton, 5, {91, 444, 103, 458}, b::kSavePreset),
    stripButton("defaultPreset", C::PresetKickButton, 14, {103, 446, 150, 456}, b::kDefaultPresetButton, {}, true),
    stripButton("recallMemoA", C::PresetKickButton, 17, {374, 444, 386, 458}, b::kRecallMemoA),
    stripButton("storeMemoA", C::PresetKickButton, 15, {352, 444, 364, 458}, b::kStoreMemoA, kMemoALabels),
    stripButton("recallMemoB", C::PresetKickButton, 18, {417, 444, 429, 458}, b::kRecallMemoB),
    stripButton("storeMemoB", C::PresetKickButton, 16, {395, 444, 407, 458}, b::kStoreMemoB, kMemoBLabels),
};

// The field covers the readout at {152, 281, 207, 297}, reaching one pixel further on the left and
// bottom, so it hides the readout while it is open.
constexpr ControlSpec kValueEntry{
    .field = "valueEntry", .kind = C::MyTextEdit, .tag = 58, .rect = {151, 281, 207, 298}, .text = kEntryLook};

// A strip bitmap of the preset strip: as wide as its control, its frames as high.
constexpr BitmapSpec stripBitmap(std::string_view name, std::string_view field) {
  // A search by field name that runs at compile time. For "loadBank" it finds the 12-pixel-wide
  // row with 3 frames of 14, and so describes a bitmap 12 wide with three 14-pixel frames.
  for (const ControlSpec& control : kPresetStrip)
    if (control.field == field) {
      return stackedBitmap(control.bitmap, name, static_cast<std::int32_t>(control.rect.getWidth()), control.frames,
                           control.frameHeight);
    }
  // A field name that matches no strip row gives kNoBitmap, which the static_assert below rejects.
  return {kNoBitmap, name, 0, 0};
}

// Stacked entries list width, frame count and frame height. The drive knob alone is laid out in
// columns, with frames of 113 by 93 inside 1243 by 930.
constexpr BitmapSpec kBitmaps[] = {
    {b::kMainBackground, "main background", 450, 460},
    {b::kSettingsBackground, "settings background", 450, 443},
    stackedBitmap(b::kMeterFace, "meter face -20..+3", 136, kKnobFrames, 70),
    stackedBitmap(b::kMeterFaceWide, "meter face -40..+6", 136, kKnobFrames, 70),
    stackedBitmap(b::kMetersSwitch, "meters switch", 40, 3, 50),
    stackedBitmap(b::kMeterTypeButton, "meter type button", 40, 2, 50),
    stackedBitmap(b::kPercentKnob, "percent knob", 60, kKnobFrames, 50),
    {b::kDriveKnob, "drive knob", 1243, 930, FrameLayout::Columns, kKnobFrames, 113, 93, 10},
    stackedBitmap(b::kHighFreqKnob, "high frequency knob", 60, kKnobFrames, 56),
    stackedBitmap(b::kLowFreqKnob, "low frequency knob", 60, kKnobFrames, 56),
    stackedBitmap(b::kGainKnob, "gain knob", 60, kKnobFrames, 50),
    stackedBitmap(b::kProcessButton, "process button", 36, 2, 40),
    stackedBitmap(b::kModeButton, "mode button", 36, 2, 40),
    stackedBitmap(b::kChannelSelector, "channel selector", 51, 4, 48),
    stackedBitmap(b::kLinkButton, "link button", 38, 2, 40),
    stackedBitmap(b::kReadoutGlyphs, "readout glyphs", 9, 18, 17),
    stackedBitmap(b::kReleaseKnob, "release knob", 60, kKnobFrames, 56),
    stackedBitmap(b::kOverLed, "over LED", 21, 6, 21),
    stackedBitmap(b::kSettingsKnob, "settings knob", 30, kSettingsKnobFrames, 30),
    stackedBitmap(b::kKnobModeSwitch, "knob mode switch", 15, 2, 29),
    stackedBitmap(b::kWeqButton, "WEQ button", 38, 2, 40),
    stackedBitmap(b::kLongButton, "long button", 25, 2, 25),
    stackedBitmap(b::kAutoButton, "auto button", 25, 2, 25),
    stackedBitmap(b::kBrickwallButton, "brickwall button", 25, 2, 25),
    stripBitmap("default preset button", "defaultPreset"),
    stripBitmap("default bank button", "defaultBank"),
    stripBitmap("recall memo A", "recallMemoA"),
    stripBitmap("recall memo B", "recallMemoB"),
    stripBitmap("load bank", "loadBank"),
    stripBitmap("save bank", "saveBank"),
    stripBitmap("store memo A", "storeMemoA"),
    stripBitmap("store memo B", "storeMemoB"),
    stripBitmap("program rocker", "programRocker"),
    stripBitmap("load preset", "loadPreset"),
    stripBitmap("save preset", "savePreset"),
};

// Compilation stops if any stripBitmap name matches no strip row, so a misspelt field cannot slip
// through as a missing bitmap.
static_assert(std::none_of(std::begin(kBitmaps), std::end(kBitmaps),
                           [](const BitmapSpec& spec) { return spec.id == kNoBitmap; }),
              "every strip bitmap belongs to a strip control");

}  // namespace

// The tables are static and constexpr, so they are built at compile time and the returned
// reference stays valid for the life of the program.
const LayoutTables& tables() noexcept {
  static constexpr LayoutTables kTables{kMainPage, kSettingsPage, kPresetStrip, kValueEntry, kBitmaps};
  return kTables;
}

}  // namespace emberline2::layout
