// Host controls derived from a plug-in's display texts: the pure rules on tables of texts, and the
// controls every parameter of both editions yields through the shim.
#include "adapter/control_derivation.h"

#include <gtest/gtest.h>

#include <map>
#include <span>
#include <string>
#include <vector>

#include "adapter/plugin_wrapper.h"

namespace adapter {
namespace {

// A plug-in seen only through its displays: one text per value it was set to.
class DisplayTable final : public CPluginWrapperInterface {
 public:
  // current starts at value. Texts are looked up by exact float key, so only values present in the
  // map give their text.
  explicit DisplayTable(std::map<float, std::string> texts, float value = 0.3f)
      : texts(std::move(texts)), current(value) {}

  std::int32_t GetNumParams() const override { return 1; }
  float GetParameter(std::int32_t) override { return current; }
  std::string GetParameterDisplay(std::int32_t) override {
    const auto found = texts.find(current);
    // Any value missing from the map reads back as "?".
    return found != texts.end() ? found->second : "?";
  }
  std::string GetParameterName(std::int32_t) override { return "P"; }
  std::string GetParameterLabel(std::int32_t) override { return ""; }
  void SetParameter(std::int32_t, float value) override {
    // Writing the value already held is not counted. The write counts asserted below depend on
    // this.
    if (value == current) return;
    current = value;
    ++writes;
  }
  std::int32_t GetInitialDelay() const override { return 0; }

  std::map<float, std::string> texts;
  float current;
  int writes = 0;
};

TEST(ControlDerivation, TextHelpers) {
  struct Case {
    const char* text;
    const char* cut;
    double number;
  };
  // By these cases, cutAfterDecimalPoint keeps at most two characters after the first '.',
  // whatever they are: "12.3456 dB" becomes "12.34" and "  +3.5ms" becomes "  +3.5m".
  // leadingNumber reads a leading number past spaces and '+', so "1e3 Hz" gives 1000 and ".5"
  // gives 0.5. Texts that do not start with a number, such as "Off", "inf", "-oo" and "x 5", give
  // 0.
  const Case cases[] = {
      {"-12.00", "-12.00", -12.0},
      {"12.3456 dB", "12.34", 12.3456},
      {"632.5", "632.5", 632.5},
      {"Off", "Off", 0.0},
      {"", "", 0.0},
      {"  +3.5ms", "  +3.5m", 3.5},
      {"1.", "1.", 1.0},
      {"inf", "inf", 0.0},
      {"-oo", "-oo", 0.0},
      {"1e3 Hz", "1e3 Hz", 1000.0},
      {".5", ".5", 0.5},
      {"x 5", "x 5", 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cutAfterDecimalPoint(c.text), c.cut);
    EXPECT_EQ(leadingNumber(c.text), c.number);
  }
}

TEST(ControlDerivation, KindFromTheFourTexts) {
  struct Case {
    const char* what;
    ProbeTexts texts;
    ControlKind kind;
    double minimum;
    double maximum;
    const char* on;
    const char* off;
  };
  // The four texts are read at 0, just under half, half and one. By these cases, Linear needs
  // rising numbers whose half text is the midpoint of the ends. OnOff needs exactly two texts that
  // switch between the almost-half and half probes, with the upper text as on. Everything else is
  // learned in steps.
  const Case cases[] = {
      {"symmetric linear", {"-12.00", "-0.24", "0.00", "12.00"}, ControlKind::Linear, -12.0, 12.0, "", ""},
      {"linear from zero", {"0.00", "49.00", "50.00", "100.00"}, ControlKind::Linear, 0.0, 100.0, "", ""},
      {"on/off", {"Off", "Off", "On", "On"}, ControlKind::OnOff, 0, 1, "On", "Off"},
      {"logarithmic", {"20.0", "590.2", "632.5", "20000.0"}, ControlKind::SteppedLearned, 0, 1, "", ""},
      {"falling", {"12.00", "0.24", "0.00", "-12.00"}, ControlKind::SteppedLearned, 0, 1, "", ""},
      {"constant", {"Mono", "Mono", "Mono", "Mono"}, ControlKind::SteppedLearned, 0, 1, "", ""},
      {"three states", {"A", "A", "B", "C"}, ControlKind::SteppedLearned, 0, 1, "", ""},
      {"two states, switching late", {"Off", "Off", "Off", "On"}, ControlKind::SteppedLearned, 0, 1, "", ""},
      {"numbers without a middle", {"1", "1", "1", "2"}, ControlKind::SteppedLearned, 0, 1, "", ""},
      {"two numbered states", {"1", "1", "3", "3"}, ControlKind::OnOff, 0, 1, "3", "1"},
      {"empty texts", {"", "", "", ""}, ControlKind::SteppedLearned, 0, 1, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DetectedControl control = detectControl(c.texts);
    EXPECT_EQ(control.kind, c.kind);
    // Only Linear results carry a display range worth asserting.
    if (control.kind == ControlKind::Linear) {
      EXPECT_EQ(control.displayMinimum, c.minimum);
      EXPECT_EQ(control.displayMaximum, c.maximum);
    }
    EXPECT_EQ(control.onText, c.on);
    EXPECT_EQ(control.offText, c.off);
  }
}

TEST(ControlDerivation, ProbeSetsFourValuesAndRestores) {
  // The map keys are the four probe values. Their texts are cut after two decimals, except the
  // almost-half text, which is kept whole.
  DisplayTable plugin({{0.0f, "-12.004"}, {0.49f, "-0.2499"}, {0.5f, "0.001"}, {1.0f, "12.0000"}}, 0.3f);
  const ProbeTexts texts = probeParameter(plugin, 0);
  EXPECT_EQ(texts.atZero, "-12.00");
  EXPECT_EQ(texts.atAlmostHalf, "-0.2499");  // read whole
  EXPECT_EQ(texts.atHalf, "0.00");
  EXPECT_EQ(texts.atOne, "12.00");
  EXPECT_EQ(plugin.current, 0.3f);
  // There are four probe writes plus one write restoring 0.3.
  EXPECT_EQ(plugin.writes, 5);
  // Starting at a probe value saves that write.
  DisplayTable atZero({{0.0f, "a"}, {0.49f, "b"}, {0.5f, "c"}, {1.0f, "d"}}, 0.0f);
  probeParameter(atZero, 0);
  // Three writes go to 0.49, 0.5 and 1.0, and one restores 0.0.
  EXPECT_EQ(atZero.writes, 4);
}

TEST(ControlDerivation, LearnedTexts) {
  struct Case {
    const char* display;
    const char* learned;
  };
  // By these cases, learnedText keeps at most 8 characters. The escaped byte sequences, '|', tab
  // and '~' each end the text and are replaced by "oo dB", so "Tab\there" becomes "Taboo dB".
  // Other characters, such as in "12zx", pass unchanged.
  const Case cases[] = {
      {"-6.02", "-6.02"}, {"1234567890", "12345678"}, {"-\xE2\x88\x9E", "-oo dB"}, {"\xE2\x88\x9E", "oo dB"},
      {"12zx", "12zx"},   {"12|x", "12oo dB"},        {"Tab\there", "Taboo dB"},   {"", ""},
      {"~", "oo dB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display);
    EXPECT_EQ(learnedText(c.display), c.learned);
  }
}

TEST(ControlDerivation, LearnedStepsAndPositions) {
  // The count is (max − min)/step + 1: 0..1 at 0.01 gives 101 and −24..24 at 0.5 gives 97. 0..1000
  // at 1.0 would give 1001 but is held to 256, and equal ends give 1.
  EXPECT_EQ(learnedStepCount(0.0, 1.0, 0.01), 101);
  EXPECT_EQ(learnedStepCount(0.0, 1000.0, 1.0), 256);
  EXPECT_EQ(learnedStepCount(-24.0, 24.0, 0.5), 97);
  EXPECT_EQ(learnedStepCount(1.0, 1.0, 0.5), 1);
  struct Case {
    double x;
    bool rounded;
    std::int32_t index;
  };
  // x is mapped onto 0..100 over 0..1. It is truncated unless rounded, so 0.506 gives 50 or 51 and
  // 0.999 gives 99. Values outside the range clamp, so −0.3 gives 0 and 1.5 gives 100.
  const Case cases[] = {{0.0, false, 0},   {0.5, false, 50}, {0.504, false, 50}, {0.506, false, 50}, {0.506, true, 51},
                        {1.0, false, 100}, {1.5, true, 100}, {-0.3, false, 0},   {0.999, false, 99}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(learnedTextIndex(c.x, 0.0, 1.0, 101, c.rounded), c.index);
  }
}

TEST(ControlDerivation, LearningSweepsAndRestores) {
  std::map<float, std::string> texts;
  for (int k = 0; k < 5; ++k)
    texts[static_cast<float>(k * 0.25)] = k == 0 ? "-\xE2\x88\x9E" : "step " + std::to_string(k);
  DisplayTable plugin(texts, 0.6f);
  EXPECT_EQ(learnTexts(plugin, 0, 5, true),
            (std::vector<std::string>{"-oo dB", "step 1", "step 2", "step 3", "step 4"}));
  EXPECT_EQ(plugin.current, 0.6f);
  const std::vector<std::string> plain = learnTexts(plugin, 0, 5, false);
  // Without conversion, the first text stays exactly as the plug-in displays it.
  EXPECT_EQ(plain[0], "-\xE2\x88\x9E");
}

TEST(ControlDerivation, NamesAndIndices) {
  // The name is built as "index: name", then the name cut to 5 characters, then cut to 3, each
  // line ending in a newline. A shorter name repeats whole.
  EXPECT_EQ(controlName(0, "Process"), "0: Process\nProce\nPro\n");
  EXPECT_EQ(controlName(30, "Ceiling"), "30: Ceiling\nCeili\nCei\n");
  EXPECT_EQ(controlName(7, "Lo"), "7: Lo\nLo\nLo\n");
  // Control numbers run two above parameter numbers in both directions.
  EXPECT_EQ(controlOfParameter(30), 32);
  EXPECT_EQ(parameterOfControl(49), 47);
  // Every parameter table entry leaves the kind to detection and steps by 0.01.
  for (const ParameterTableEntry& entry : ParameterTable()) {
    EXPECT_EQ(entry.kind, ControlKind::Detect);
    EXPECT_EQ(entry.step, 0.01);
  }
}

// What each parameter of the editions becomes: kind, display range, on and off texts, and the first,
// middle and last of the 101 learned texts. The plug-ins' own display formats decide all of it.
struct EditionControl {
  std::int32_t index;
  const char* name;
  ControlKind kind;
  double minimum;
  double maximum;
  const char* on;
  const char* off;
  const char* firstText;
  const char* middleText;
  const char* lastText;
};
using K = ControlKind;

// Names and texts are compared exactly, including the plug-in's padding spaces. Rows named "-"
// learn empty or "-" texts.
const EditionControl kEmberlineControls[] = {
    {0, " Process ", K::OnOff, 0, 1, " On ", " Off ", "", "", ""},
    {1, " Mode", K::OnOff, 0, 1, " MultiBand ", " SingleBnd ", "", "", ""},
    {2, " Mono Stereo", K::OnOff, 0, 1, " Stereo ", " Mono ", "", "", ""},
    {3, " Link", K::OnOff, 0, 1, " Linked ", " Unlinked ", "", "", ""},
    {4, " Drive ", K::Linear, -24, 24, "", "", "", "", ""},
    {5, " Knee ", K::Linear, 0, 100, "", "", "", "", ""},
    {6, " Speed ", K::Linear, 0, 100, "", "", "", "", ""},
    {7, " Release ", K::SteppedLearned, 0, 1, "", "", "0.25", "1.00", "4.00"},
    {8, " HighAdjust ", K::Linear, -12, 12, "", "", "", "", ""},
    {9, " LowAdjust ", K::Linear, -12, 12, "", "", "", "", ""},
    {10, " HighFreq ", K::SteppedLearned, 0, 1, "", "", "1000", "4000", "16000"},
    {11, " LowFreq ", K::SteppedLearned, 0, 1, "", "", "25.0", "100.0", "400.0"},
    {12, " Mix ", K::Linear, 0, 100, "", "", "", "", ""},
    {13, " Ceiling ", K::Linear, -12, 12, "", "", "", "", ""},
    {14, " Output ", K::Linear, -12, 12, "", "", "", "", ""},
    {15, " LowSat", K::Linear, -6, 6, "", "", "", "", ""},
    {16, " MidSat ", K::Linear, -6, 6, "", "", "", "", ""},
    {17, " HighSat ", K::Linear, -6, 6, "", "", "", "", ""},
    {18, " LowRel ", K::SteppedLearned, 0, 1, "", "", "0.25", "1.00", "4.00"},
    {19, " MidRel ", K::SteppedLearned, 0, 1, "", "", "0.25", "1.00", "4.00"},
    {20, " HighRel ", K::SteppedLearned, 0, 1, "", "", "0.25", "1.00", "4.00"},
    {21, " Meters ", K::SteppedLearned, 0, 1, "", "", " Pre ", " GainRed", " Post "},
    {22, " MeterType ", K::OnOff, 0, 1, " PPM ", " VU ", "", "", ""},
    {23, "-", K::SteppedLearned, 0, 1, "", "", "", "", ""},
    {24, "-", K::SteppedLearned, 0, 1, "", "", "", "", ""},
    {25, "-", K::SteppedLearned, 0, 1, "", "", "", "", ""},
    {26, "-", K::SteppedLearned, 0, 1, "", "", "", "", ""},
    {27, "-", K::SteppedLearned, 0, 1, "", "", "-", "-", "-"},
    {28, " FineTune ", K::SteppedLearned, 0, 1, "", "", "13", "50", "100"},
    {29, "-", K::SteppedLearned, 0, 1, "", "", "", "", ""},
    {30, "-", K::SteppedLearned, 0, 1, "", "", "", "", ""},
    {31, "-", K::SteppedLearned, 0, 1, "", "", "-", "-", "-"},
    {32, " Long ", K::OnOff, 0, 1, " Long ", " Off ", "", "", ""},
    {33, " Auto ", K::OnOff, 0, 1, " Auto ", " Off ", "", "", ""},
    {34, " Brickwall ", K::OnOff, 0, 1, " BrickWall ", " Off ", "", "", ""},
    {35, " MeterScale ", K::SteppedLearned, 0, 1, "", "", "-20..+3", "-40..+6", "-40..+6"},
    {36, " L R ", K::SteppedLearned, 0, 1, "", "", " OO-O", " L ", " R "},
    {37, "-", K::SteppedLearned, 0, 1, "", "", "", "", ""},
    {38, "-", K::SteppedLearned, 0, 1, "", "", "", "", ""},
    {39, "-", K::SteppedLearned, 0, 1, "", "", "", "", ""},
    {40, "-", K::SteppedLearned, 0, 1, "", "", "", "", ""},
    {41, "-", K::SteppedLearned, 0, 1, "", "", "", "", ""},
    {42, "-", K::SteppedLearned, 0, 1, "", "", "", "", ""},
    {43, "-", K::SteppedLearned, 0, 1, "", "", "", "", ""},
    {44, "-", K::SteppedLearned, 0, 1, "", "", "", "", ""},
    {45, "-", K::SteppedLearned, 0, 1, "", "", "", "", ""},
    {46, "-", K::SteppedLearned, 0, 1, "", "", "", "", ""},
    {47, "-", K::SteppedLearned, 0, 1, "", "", "", "", ""},
};

const EditionControl kEmberletControls[] = {
    {0, "Process", K::OnOff, 0, 1, "On", "Off", "", "", ""},
    {1, "", K::SteppedLearned, 0, 1, "", "", "", "", ""},
    {2, "Stereo-Mono", K::OnOff, 0, 1, "Stereo", "Mono", "", "", ""},
    {3, "Link", K::OnOff, 0, 1, "Linked", "Unlinked", "", "", ""},
    {4, "Speed", K::Linear, 0, 100, "", "", "", "", ""},
    {5, "ReleaseMul", K::SteppedLearned, 0, 1, "", "", "0.25", "1.00", "4.00"},
    {6, "Drive", K::Linear, -24, 24, "", "", "", "", ""},
    {7, "", K::SteppedLearned, 0, 1, "", "", "", "", ""},
    {8, "", K::SteppedLearned, 0, 1, "", "", "", "", ""},
    {9, "LowAdjust", K::Linear, -12, 12, "", "", "", "", ""},
    {10, "", K::SteppedLearned, 0, 1, "", "", "", "", ""},
    {11, "HighAdjust", K::Linear, -12, 12, "", "", "", "", ""},
    {12, "Knee", K::Linear, 0, 100, "", "", "", "", ""},
    {13, "Output", K::Linear, -12, 12, "", "", "", "", ""},
    {14, "Meters", K::SteppedLearned, 0, 1, "", "", "Pre", "GainRed", "Post"},
    {15, "MeterScale", K::OnOff, 0, 1, "PPM", "VU", "", "", ""},
    {16, " MeterDelay ", K::SteppedLearned, 0, 1, "", "", "", "", ""},
    {17, "", K::SteppedLearned, 0, 1, "", "", "", "", ""},
    {18, "", K::SteppedLearned, 0, 1, "", "", "", "", ""},
    {19, "", K::SteppedLearned, 0, 1, "", "", "", "", ""},
    {20, "", K::SteppedLearned, 0, 1, "", "", "", "", ""},
    {21, "", K::SteppedLearned, 0, 1, "", "", "", "", ""},
};

TEST(ControlDerivation, EveryParameterOfBothEditions) {
  struct Edition {
    const char* file;
    std::span<const EditionControl> controls;
  };
  for (const Edition& edition :
       {Edition{"VOQ Emberline.so", kEmberlineControls}, Edition{"VOQ Emberlet.so", kEmberletControls}}) {
    SCOPED_TRACE(edition.file);
    // Each edition is loaded from EMBERLINE_VST_DIR and resumed at 44100 Hz with 32-sample blocks.
    // Its parameter count must match the table before its state is snapshotted.
    CPluginWrapper shim(0);
    shim.SetLibraryFolder(EMBERLINE_VST_DIR);
    ASSERT_TRUE(shim.LoadPlugin(edition.file));
    shim.SetSampleRate(44100.0f);
    shim.SetBlockSize(32);
    shim.Resume();
    ASSERT_EQ(static_cast<std::size_t>(shim.GetNumParams()), edition.controls.size());
    std::vector<std::uint8_t> before(static_cast<std::size_t>(shim.GetStateSize()));
    ASSERT_EQ(shim.GetState(before), before.size());
    for (const EditionControl& expected : edition.controls) {
      SCOPED_TRACE(expected.index);
      // The starting value is kept so that after probing and learning the parameter can be checked
      // to read back the same value.
      const float value = shim.GetParameter(expected.index);
      EXPECT_EQ(shim.GetParameterName(expected.index), expected.name);
      const DetectedControl control = detectControl(probeParameter(shim, expected.index));
      EXPECT_EQ(control.kind, expected.kind);
      if (control.kind == ControlKind::Linear) {
        EXPECT_EQ(control.displayMinimum, expected.minimum);
        EXPECT_EQ(control.displayMaximum, expected.maximum);
      }
      EXPECT_EQ(control.onText, expected.on);
      EXPECT_EQ(control.offText, expected.off);
      if (control.kind == ControlKind::SteppedLearned) {
        // 101 texts are learned, with the same count and step as a 0.01-step table entry. Indices
        // 0, 50 and 100 are checked.
        const std::vector<std::string> texts = learnTexts(shim, expected.index, 101, true);
        ASSERT_EQ(texts.size(), 101u);
        EXPECT_EQ(texts[0], expected.firstText);
        EXPECT_EQ(texts[50], expected.middleText);
        EXPECT_EQ(texts[100], expected.lastText);
      }
      EXPECT_EQ(shim.GetParameter(expected.index), value);
    }
    // Probing and learning leave the plug-in as they found it.
    std::vector<std::uint8_t> after(static_cast<std::size_t>(shim.GetStateSize()));
    ASSERT_EQ(shim.GetState(after), after.size());
    // The plug-in's whole saved state must be byte-for-byte unchanged.
    EXPECT_EQ(after, before);
  }
}

}  // namespace
}  // namespace adapter
