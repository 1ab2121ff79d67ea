// The host controls built for a plug-in's parameters: class, IDs, names, steps and the texts the host
// shows for their values, on plug-ins given by their displays and on both editions.
#include "adapter/parameter_controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "adapter/plugin_wrapper.h"

namespace adapter {
namespace {

using hostlib::ValueToControl;

// A plug-in whose displays are a function of the value.
class DisplayFunction final : public CPluginWrapperInterface {
 public:
  // Every parameter starts at the same value, and the same label is returned for every index.
  DisplayFunction(std::function<std::string(float)> display, float value, std::string label = "",
                  std::int32_t parameters = 1)
      : display(std::move(display)), label(std::move(label)), values(static_cast<std::size_t>(parameters), value) {}

  std::int32_t GetNumParams() const override { return static_cast<std::int32_t>(values.size()); }
  float GetParameter(std::int32_t index) override { return values[static_cast<std::size_t>(index)]; }
  // The display text is computed from the current value on each call, so the builder's probing
  // sees the function and not a stored string.
  std::string GetParameterDisplay(std::int32_t index) override {
    return display(values[static_cast<std::size_t>(index)]);
  }
  // Names are Param followed by the index, which the name tests below expect to find behind a
  // number prefix.
  std::string GetParameterName(std::int32_t index) override { return "Param" + std::to_string(index); }
  std::string GetParameterLabel(std::int32_t) override { return label; }
  void SetParameter(std::int32_t index, float value) override { values[static_cast<std::size_t>(index)] = value; }
  std::int32_t GetInitialDelay() const override { return 0; }

  std::function<std::string(float)> display;
  std::string label;
  std::vector<float> values;
};

// Formats x with the given number of decimals, as a plug-in's display would.
std::string fixed(double x, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, x);
  return text;
}

// Continuous controls take x as a position in 0..1; stepped ones take index 1 when x is at least
// 0.5, else 0. The buffer is filled with '#' rather than zeros, so the returned string depends on
// ValueToText writing its own terminator.
std::string textOf(const hostlib::CPluginControl& control, double x, int width = 31) {
  std::vector<char> buffer(static_cast<std::size_t>(width) + 1, '#');
  control.ValueToText(buffer.data(), width,
                      control.IsContinuous() ? ValueToControl(x, 0.0, 1.0) : hostlib::IndexToControl(x >= 0.5, 0, 1));
  return buffer.data();
}

// The buffer has one extra zeroed byte, so a name that fills all size characters still ends.
std::string nameOf(const hostlib::CPluginControl& control, int size) {
  std::vector<char> buffer(static_cast<std::size_t>(size) + 1);
  control.GetName(buffer.data(), size, 0);
  return buffer.data();
}

TEST(ParameterControls, LinearDisplayRangeBecomesTheControlsTexts) {
  DisplayFunction plugin([](float v) { return fixed(-12.0 + 24.0 * v, 2); }, 0.25f, "dB");
  // Parameter 0 gets ID 2; the displays of -12 at 0 and 12 at 1 give the display range, while the
  // control keeps the plug-in's 0..1 range with 100 steps.
  const auto control = BuildParameterControl(plugin, 0);
  const auto* linear = dynamic_cast<const CPluginControl_VST_linear*>(control.get());
  ASSERT_NE(linear, nullptr);
  EXPECT_EQ(linear->DisplayMinimum(), -12.0);
  EXPECT_EQ(linear->DisplayMaximum(), 12.0);
  EXPECT_EQ(linear->GetMin(), 0.0);
  EXPECT_EQ(linear->GetMax(), 1.0);
  EXPECT_EQ(control->GetNumSteps(), 100);
  EXPECT_EQ(control->GetID(), 2u);
  EXPECT_EQ(control->GetHostValue(), ValueToControl(0.25, 0.0, 1.0));
  EXPECT_EQ(plugin.values[0], 0.25f);  // restored after probing
  struct Case {
    double x;
    int width;
    const char* text;
  };
  // At 0.75 the display is -12 + 24 × 0.75 = 6.00; a width of 6 drops the blank before the unit, 4
  // drops the unit, and 3 cuts -12.00 to -12.
  const Case cases[] = {{0.0, 31, "-12.00 dB"}, {0.75, 31, "6.00 dB"}, {1.0, 31, "12.00 dB"}, {0.5, 31, "0.00 dB"},
                        {0.75, 6, "6.00dB"},    {0.75, 4, "6.00"},     {0.0, 3, "-12"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(textOf(*control, c.x, c.width), c.text);
  }
}

TEST(ParameterControls, TwoStateDisplaysBecomeOnOff) {
  for (const float value : {0.2f, 0.5f, 0.9f}) {
    SCOPED_TRACE(value);
    // Whatever the starting value, a display with only the two texts Off and On makes an OnOff
    // control whose index follows the value.
    DisplayFunction plugin([](float v) { return v < 0.5f ? "Off" : "On"; }, value);
    const auto control = BuildParameterControl(plugin, 0);
    const auto* onOff = dynamic_cast<const hostlib::CPluginControl_OnOff*>(control.get());
    ASSERT_NE(onOff, nullptr);
    EXPECT_EQ(onOff->GetOnText(), "On");
    EXPECT_EQ(onOff->GetOffText(), "Off");
    EXPECT_EQ(onOff->GetCurrentIndex(), value >= 0.5f ? 1 : 0);
  }
}

TEST(ParameterControls, LogarithmicDisplaysAreLearned) {
  // 20 Hz to 20 kHz on a logarithmic law: 632.5 at the middle, not the linear 10010.
  DisplayFunction plugin([](float v) { return fixed(20.0 * std::pow(1000.0, static_cast<double>(v)), 1); }, 0.3f, "Hz");
  const auto control = BuildParameterControl(plugin, 0);
  const auto* learned = dynamic_cast<const CPluginControl_VST_Learn*>(control.get());
  ASSERT_NE(learned, nullptr);
  // Such a display is sampled into 101 texts, one per hundredth, so entry 50 is the text at 0.5.
  EXPECT_EQ(control->GetNumSteps(), 101);
  ASSERT_EQ(learned->Texts().size(), 101u);
  EXPECT_EQ(learned->Texts()[50], "632.5");
  EXPECT_EQ(learned->GetUnit(), "Hz");
  EXPECT_EQ(plugin.values[0], 0.3f);
  struct Case {
    double x;
    const char* text;
  };
  // The number of the learned text in the adapter's format: two decimals, prefixes, unit.
  const Case cases[] = {
      {0.5, "632.50 Hz"}, {0.0, "20.00 Hz"}, {1.0, "20.00 kHz"}, {0.509, "632.50 Hz"}, {0.511, "677.70 Hz"}};
  // 0.509 still shows step 50 while 0.511 shows step 51, where 20 × 1000^0.51 ≈ 677.7, so the step
  // changes between them rather than at 0.505; at 1.0 the 20000 comes out as 20.00 kHz.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(textOf(*control, c.x), c.text);
  }
}

TEST(ParameterControls, LearnedWordsAreShownAsTheyAre) {
  DisplayFunction plugin(
      [](float v) {
        if (v < 0.01f) return std::string("-\xE2\x88\x9E");
        return v < 0.5f ? std::string("Quiet") : std::string("A very long name");
      },
      0.0f);
  const auto control = BuildParameterControl(plugin, 0);
  ASSERT_NE(dynamic_cast<const CPluginControl_VST_Learn*>(control.get()), nullptr);
  // Word displays keep their words: the text below 0.01 comes out as -oo dB, and a long word is
  // cut to 8 characters at the default width and to 3 at width 3.
  EXPECT_EQ(textOf(*control, 0.0), "-oo dB");
  EXPECT_EQ(textOf(*control, 0.3), "Quiet");
  EXPECT_EQ(textOf(*control, 0.8), "A very l");
  EXPECT_EQ(textOf(*control, 0.8, 3), "A v");
}

TEST(ParameterControls, IdsAndNamesOfAFortyEightParameterPlugin) {
  DisplayFunction plugin([](float v) { return fixed(v, 2); }, 0.0f, "", 48);
  std::vector<std::unique_ptr<hostlib::CPluginControl>> controls;
  // Parameter i gets ID i + 2, leaving ID 1 to the master bypass, so 48 parameters run from 2 to
  // 49.
  for (std::int32_t i = 0; i < plugin.GetNumParams(); ++i) controls.push_back(BuildParameterControl(plugin, i));
  EXPECT_EQ(controls.front()->GetID(), 2u);
  EXPECT_EQ(controls.back()->GetID(), 49u);
  EXPECT_EQ(controls[30]->GetID(), 32u);
  // The full name carries the index as a prefix; the shortened ones drop it and cut the name to
  // the size.
  EXPECT_EQ(nameOf(*controls[30], 31), "30: Param30");
  EXPECT_EQ(nameOf(*controls[30], 5), "Param");
  EXPECT_EQ(nameOf(*controls[30], 3), "Par");
  const auto bypass = BuildMasterBypassControl();
  EXPECT_EQ(bypass->GetID(), 1u);
  EXPECT_EQ(nameOf(*bypass, 31), "Master Bypass");
  EXPECT_EQ(nameOf(*bypass, 8), "Mstr Byp");
  EXPECT_EQ(nameOf(*bypass, 4), "MBYP");
  // The bypass starts at the control's minimum.
  EXPECT_EQ(bypass->GetHostValue(), hostlib::kControlMin);
}

// The texts the host shows for both editions' parameters, from the plug-ins' own displays; the first
// edition pads its labels with blanks, and they travel into the unit as they are.
TEST(ParameterControls, EditionControlTexts) {
  struct Case {
    const char* file;
    std::int32_t parameter;
    double x;
    const char* text;
  };
  const Case cases[] = {
      {"VOQ Emberline.so", 0, 1.0, " On "},         {"VOQ Emberline.so", 1, 0.0, " SingleBnd "},
      {"VOQ Emberline.so", 4, 0.75, "12.00  dB "},  {"VOQ Emberline.so", 5, 0.3, "30.00  % "},
      {"VOQ Emberline.so", 7, 0.5, "1.00  * "},     {"VOQ Emberline.so", 10, 0.5, "4.00 k Hz "},
      {"VOQ Emberline.so", 11, 1.0, "400.00  Hz "}, {"VOQ Emberline.so", 14, 0.25, "-6.00  dB "},
      {"VOQ Emberline.so", 21, 0.5, " GainRed"},    {"VOQ Emberline.so", 36, 0.0, " OO-O"},
      {"VOQ Emberline.so", 35, 1.0, "-40..+6"},     {"VOQ Emberlet.so", 0, 0.0, "Off"},
      {"VOQ Emberlet.so", 6, 0.25, "-12.00 dB"},    {"VOQ Emberlet.so", 5, 1.0, "4.00 *"},
      {"VOQ Emberlet.so", 14, 1.0, "Post"},         {"VOQ Emberlet.so", 15, 1.0, "PPM"},
  };
  // The cases are grouped by file, so each library is loaded once and the shim is replaced only
  // when the file changes.
  std::string loaded;
  std::unique_ptr<CPluginWrapper> shim;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.parameter));
    if (loaded != c.file) {
      shim = std::make_unique<CPluginWrapper>(0);
      shim->SetLibraryFolder(EMBERLINE_VST_DIR);
      ASSERT_TRUE(shim->LoadPlugin(c.file));
      // The plug-in is resumed before any control is built from its displays.
      shim->Resume();
      loaded = c.file;
    }
    const auto control = BuildParameterControl(*shim, c.parameter);
    // The expected texts keep every blank the plug-in put in its displays and labels.
    EXPECT_EQ(textOf(*control, c.x), c.text);
  }
}

}  // namespace
}  // namespace adapter
