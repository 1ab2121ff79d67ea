// The control classes as the host uses them: step counts, names, value texts, typed texts.
#include "hostlib/process/plugin_control.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hostlib/core/tmx_error.h"
#include "platform/kova/kova_types.h"

namespace {

using namespace hostlib;

// Each entry pairs a prefix text with its factor. The formatting tests show that a value of 1000
// or more is printed with "k" and divided by 1000.
const UnitPrefix kHzPrefixes[] = {{"", 1.0}, {"k", 1000.0}};

// The 'x' fill means a missing terminator would show up as a longer string. The check then
// requires the text to fit the width, or to be empty for a negative width. Widths must stay below
// the 300-byte buffer.
std::string textOf(const CPluginControl& control, std::int32_t value, int width = 31) {
  char buffer[300];
  std::memset(buffer, 'x', sizeof buffer);
  control.ValueToText(buffer, width, value);
  EXPECT_LE(std::strlen(buffer), static_cast<std::size_t>(std::max(width, 0)));
  return buffer;
}

// The results at 62 to 64 show how the name is chosen: the first newline-separated line that fits
// the size is used, otherwise the shortest line is cut to the size.
std::string nameOf(const CPluginControl& control, int size) {
  char buffer[64];
  std::memset(buffer, 'x', sizeof buffer);
  control.GetName(buffer, size, KovaFourCC("QcTL"));
  return buffer;
}

TEST(PluginControl, StepCounts) {
  struct Case {
    double min, max, step;
    std::int32_t steps;
  } const cases[] = {{0.0, 1.0, 0.01, 101}, {-24.0, 24.0, 0.5, 97}, {0.0, 1.0, 0.0, 0}, {2.0, 2.0, 0.1, 1}};
  for (const auto& c : cases) {
    const CPluginControl_Linear control(KovaFourCC("Gain"), "Gain", c.min, c.max, c.step, c.min, 1);
    EXPECT_EQ(control.GetNumSteps(), c.steps) << c.min << ".." << c.max << " step " << c.step;
  }
  // Discrete counts every index from min to max (0..2 is 3), and an on/off control always has 2.
  EXPECT_EQ(CPluginControl_Discrete(KovaFourCC("Mode"), "Mode", 0, 2, 0, 1).GetNumSteps(), 3);
  EXPECT_EQ(CPluginControl_OnOff(KovaFourCC("Byp "), "Bypass", 0, 1).GetNumSteps(), 2);
}

TEST(PluginControl, LinearControlStartsAtItsValueAndFormatsWithUnitAndPrefix) {
  CPluginControl_Linear freq(KovaFourCC("Freq"), "Frequency\nFreq", 0.0, 2000.0, 1.0, 1000.0, 1, kHzPrefixes);
  freq.SetUnit("Hz");
  EXPECT_EQ(freq.GetHostValue(), 0);  // 1000 is the middle of 0..2000
  EXPECT_EQ(freq.GetValue(), 0);
  // The middle of the 32-bit range lies a hair above 1000, so the kilo prefix applies.
  EXPECT_EQ(textOf(freq, freq.GetHostValue(), 10), "1.0 kHz");
  // 999 stays below the kilo factor, so it keeps plain Hz with one decimal.
  EXPECT_EQ(textOf(freq, ValueToControl(999.0, 0.0, 2000.0), 10), "999.0 Hz");
  EXPECT_EQ(textOf(freq, kControlMax, 10), "2.0 kHz");
  // Three characters cannot hold "2.0 kHz", so the decimal and the unit are dropped.
  EXPECT_EQ(textOf(freq, kControlMax, 3), "2k");
  EXPECT_EQ(textOf(freq, kControlMax, 0), "");
  EXPECT_EQ(freq.TextToValue("2 kHz"), kControlMax);
  EXPECT_EQ(freq.TextToValue("0"), kControlMin);
  EXPECT_EQ(freq.TextToValue("9 kHz"), kControlMax);  // clamped to the range
  // Text with no number throws rather than returning a default.
  EXPECT_THROW(freq.TextToValue("fast"), CTMXError);
  EXPECT_EQ(nameOf(freq, 31), "Frequency");
  EXPECT_EQ(nameOf(freq, 4), "Freq");
  EXPECT_EQ(nameOf(freq, 2), "Fr");
  EXPECT_TRUE(freq.IsContinuous());
  EXPECT_EQ(freq.GetFlag(), 1);
}

// The host value is what the control holds and what GetCurrentDouble converts. The own value
// (GetValue) starts at the default and changes only through SetValue.
TEST(PluginControl, OwnValueAndStoredValueAreKeptApart) {
  CPluginControl_Linear gain(KovaFourCC("Gain"), "Gain", -24.0, 24.0, 0.5, 0.0, 1);
  gain.SetHostValue(kControlMax);
  EXPECT_EQ(gain.GetValue(), 0);  // the default stays what the host reads as default
  EXPECT_EQ(gain.GetCurrentDouble(), 24.0);
  gain.SetValue(kControlMin);
  EXPECT_EQ(gain.GetValue(), kControlMin);
  EXPECT_EQ(gain.GetHostValue(), kControlMax);
}

TEST(PluginControl, ValidCharacters) {
  CPluginControl_Linear freq(KovaFourCC("Freq"), "Freq", 20.0, 20000.0, 1.0, 1000.0, 1, kHzPrefixes);
  freq.SetUnit("Hz");
  // Besides digits, sign and point, the unit and prefix letters are accepted, as are the three
  // control characters listed.
  for (char c : {'0', '9', '.', '+', '-', 'k', 'H', 'z', '\b', '\x1c', '\x1d'}) EXPECT_TRUE(freq.IsValidChar(c)) << c;
  for (char c : {'x', 'M', ' ', '\0', ':'}) EXPECT_FALSE(freq.IsValidChar(c)) << int(c);
  const CPluginControl_Discrete mode(KovaFourCC("Mode"), "Mode", 0, 2, 0, 1);
  // Discrete controls also accept ':', '|', '.' and '-', but not prefix letters.
  for (char c : {'0', ':', '|', '.', '-'}) EXPECT_TRUE(mode.IsValidChar(c)) << c;
  EXPECT_FALSE(mode.IsValidChar('k'));
  const CPluginControl_OnOff bypass(KovaFourCC("Byp "), "Bypass", 0, 1);
  for (char c : {'O', 'n', 'o', '1'}) EXPECT_TRUE(bypass.IsValidChar(c)) << c;
  EXPECT_FALSE(bypass.IsValidChar('x'));
}

TEST(PluginControl, DiscreteTextsAndParsing) {
  // Index 1 is the default, so the stored value starts at IndexToControl(1, 0, 12).
  const CPluginControl_Discrete mode(KovaFourCC("Mode"), "Mode", 0, 12, 1, 1);
  EXPECT_EQ(mode.GetHostValue(), IndexToControl(1, 0, 12));
  EXPECT_EQ(textOf(mode, IndexToControl(12, 0, 12)), "12");
  // "12" cannot fit in one character, so a "*" is shown instead.
  EXPECT_EQ(textOf(mode, IndexToControl(12, 0, 12), 1), "*");
  struct Case {
    const char* text;
    std::int32_t index;
  } const cases[] = {{"7", 7},    {"  3x", 3}, {"-4", 0}, {"99", 12}, {"", 0}, {"abc", 0}, {"99999999999999", 12},
                     {nullptr, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(mode.TextToValue(c.text), IndexToControl(c.index, 0, 12)) << (c.text ? c.text : "null");
}

TEST(PluginControl, OnOffTexts) {
  const CPluginControl_OnOff plain(KovaFourCC("Byp "), "Bypass", 0, 1);
  EXPECT_EQ(plain.GetHostValue(), kControlMin);
  struct Case {
    std::int32_t value;
    int width;
    const char* text;
  } const cases[] = {{kControlMin, 31, "Off"}, {kControlMax, 31, "On"}, {0, 31, "On"},       {-1, 31, "Off"},
                     {kControlMax, 1, "1"},    {kControlMin, 1, "0"},   {kControlMax, 0, ""}};
  for (const auto& c : cases) EXPECT_EQ(textOf(plain, c.value, c.width), c.text) << c.value << " width " << c.width;
  for (const char* on : {"on", "ON", "On"}) EXPECT_EQ(plain.TextToValue(on), kControlMax) << on;
  // Only a case-insensitive exact "on" sets the control; a trailing blank already fails.
  for (const char* off : {"Off", "x", "", "On "}) EXPECT_EQ(plain.TextToValue(off), kControlMin) << off;
  EXPECT_EQ(plain.TextToValue(nullptr), kControlMin);

  // A default index of 1 starts the switch on. Custom texts are cut to the width ("Lin") and
  // matched without regard to case.
  const CPluginControl_OnOff custom(KovaFourCC("Link"), "Link", 1, 1, "Linked", "Apart");
  EXPECT_EQ(custom.GetHostValue(), kControlMax);
  EXPECT_EQ(textOf(custom, kControlMax), "Linked");
  EXPECT_EQ(textOf(custom, kControlMax, 3), "Lin");
  EXPECT_EQ(custom.TextToValue("LINKED"), kControlMax);
  // Only one text given: both stay the defaults.
  EXPECT_EQ(textOf(CPluginControl_OnOff(KovaFourCC("Link"), "Link", 1, 1, "Linked", nullptr), kControlMax), "On");
  // Over-long texts are cut to what a 255-byte field holds.
  const std::string longText(400, 'a');
  EXPECT_EQ(CPluginControl_OnOff('L', "L", 1, 1, longText.c_str(), "b").GetOnText().size(), 254u);
}

TEST(PluginControl, LogAndPiecewiseControls) {
  // 632.455... is the square root of 20 × 20000, the geometric middle of the range. It therefore
  // maps to host value 0.
  CPluginControl_Log freq(KovaFourCC("Freq"), "Freq", 20.0, 20000.0, 200, 632.4555320336759, 1, kHzPrefixes);
  freq.SetUnit("Hz");
  EXPECT_EQ(freq.GetHostValue(), 0);
  EXPECT_EQ(textOf(freq, kControlMin), "20.0 Hz");
  EXPECT_EQ(textOf(freq, kControlMax), "20.0 kHz");
  EXPECT_EQ(freq.TextToValue("20 kHz"), kControlMax);
  EXPECT_EQ(freq.GetNumSteps(), 200);

  // The first segment, 0..10, takes weight 0.5, so half the host range. The default 10 then lands
  // exactly on the middle, 0.
  CPluginControl_Piecewise drive(KovaFourCC("Driv"), "Drive", {0.0, 10.0, 100.0}, {0.5, 0.5}, 101, 10.0, 1);
  EXPECT_EQ(drive.GetHostValue(), 0);
  EXPECT_EQ(drive.GetCurrentDouble(), 10.0);
  EXPECT_EQ(drive.GetMin(), 0.0);
  EXPECT_EQ(drive.GetMax(), 100.0);
  EXPECT_EQ(textOf(drive, kControlMin), "0.0");
  // Points without weights to match make no segment: the control still answers.
  const CPluginControl_Piecewise broken(KovaFourCC("Brk "), "Broken", {1.0}, {}, 0, 1.0, 1);
  EXPECT_EQ(broken.GetHostValue(), kControlMin);
  EXPECT_EQ(textOf(broken, 0), "0.0");
}

}  // namespace
