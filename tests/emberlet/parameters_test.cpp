// The parameter set as the host and the editor meet it: identity, names, labels, displays, display
// values, switch properties, globals shared by all programs, and values no host should send.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "editions/emberlet/laws.h"
#include "tests/emberlet/rig.h"

namespace {

using namespace emberlet;
using emberlettest::Rig;

TEST(EmberletIdentity, RecordAndTexts) {
  Rig rig;
  const AEffect& record = *rig.host.effect();
  // The record's counts, latency and unique ID are fixed numbers the host reads once, before any
  // call through the dispatcher.
  EXPECT_EQ(record.uniqueID, fourCharCode('V', 'q', 'E', 't'));
  EXPECT_EQ(record.numParams, 22);
  EXPECT_EQ(record.numPrograms, 1);
  EXPECT_EQ(record.numInputs, 2);
  EXPECT_EQ(record.numOutputs, 2);
  EXPECT_EQ(record.initialDelay, 63);
  // Each capability flag is tested alone, so a failure names the one that is missing instead of
  // failing one combined mask.
  for (const VstInt32 flag : {effFlagsCanReplacing, effFlagsCanDoubleReplacing, effFlagsProgramChunks})
    EXPECT_NE(record.flags & flag, 0) << "flag " << flag;
  EXPECT_EQ(rig.host.effectName(), "VOQ Emberlet");
  EXPECT_EQ(rig.host.productString(), "VOQ Emberlet - analog track saturation & compression emulator");
  EXPECT_FALSE(rig.host.vendorString().empty());
  EXPECT_EQ(rig.host.vendorVersion(), 2520);
  EXPECT_EQ(rig.host.category(), kPlugCategMastering);
  // Both precisions must be accepted, to match the single and double replacing flags checked
  // above.
  EXPECT_TRUE(rig.host.setProcessPrecision(kVstProcessPrecision32));
  EXPECT_TRUE(rig.host.setProcessPrecision(kVstProcessPrecision64));
  // Every text fetched above must have been answered within what the host accepts, with nothing
  // recorded against it.
  EXPECT_TRUE(rig.host.textViolations().empty());
}

TEST(EmberletIdentity, Pins) {
  Rig rig;
  struct Pin {
    bool input;
    VstInt32 index;
    const char* label;
    VstInt32 flags;
  };
  for (const Pin& pin : std::vector<Pin>{
           {true, 0, "My 1 In", 3}, {true, 1, "My 2 In", 1}, {false, 0, "My 1 Out", 3}, {false, 1, "My 2 Out", 1}}) {
    SCOPED_TRACE(pin.label);
    const auto properties = pin.input ? rig.host.inputProperties(pin.index) : rig.host.outputProperties(pin.index);
    ASSERT_TRUE(properties.has_value());
    EXPECT_STREQ(properties->label, pin.label);
    EXPECT_EQ(properties->flags, pin.flags);
  }
  // Index -1 and index 2 lie outside the two channels, so the effect must refuse them and not fill
  // in properties.
  for (const VstInt32 index : {-1, 2}) {
    EXPECT_FALSE(rig.host.inputProperties(index).has_value());
    EXPECT_FALSE(rig.host.outputProperties(index).has_value());
  }
}

TEST(EmberletParameters, NamesAndLabels) {
  Rig rig;
  struct Row {
    int index;
    const char* name;
    const char* label;
  };
  // Names and labels are compared exactly, spaces included: " MeterDelay ", " samples " and " "
  // must keep their leading and trailing blanks. Unused slots such as 1, 7 and 8, the index 29
  // past the last name, and -1 must all give empty strings.
  const std::vector<Row> rows = {
      {0, "Process", ""},
      {1, "", ""},
      {2, "Stereo-Mono", ""},
      {3, "Link", ""},
      {4, "Speed", "%"},
      {5, "ReleaseMul", "*"},
      {6, "Drive", "dB"},
      {7, "", ""},
      {8, "", ""},
      {9, "LowAdjust", "dB"},
      {10, "", ""},
      {11, "HighAdjust", "dB"},
      {12, "Knee", "%"},
      {13, "Output", "dB"},
      {14, "Meters", ""},
      {15, "MeterScale", ""},
      {16, " MeterDelay ", ""},
      {17, "", ""},
      {18, "", ""},
      {21, "", ""},
      {22, "", ""},
      {23, "VU Integr", "ms"},
      {24, "VU Refer", "dBFS"},
      {25, "PPM Integr", "ms"},
      {26, "PPM Return", "ms"},
      {27, "OverIndic", " samples "},
      {28, "KnobMode", " "},
      {29, "", ""},
      {-1, "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.index);
    EXPECT_EQ(rig.host.parameterName(row.index), row.name);
    EXPECT_EQ(rig.host.parameterLabel(row.index), row.label);
  }
}

TEST(EmberletParameters, Displays) {
  Rig rig;
  struct Row {
    int index;
    float value;
    const char* display;
  };
  // The rows run in order on one rig, so each display shows the value set just before it. Switches
  // flip at one half: Process is On at 0.5 and Off at 0.49. ReleaseMul is 0.25 times sixteen to
  // the value, so 0 gives 0.25, 0.5 gives 1.00 and 1 gives 4.00. Drive is centred on 0 dB, with
  // 0.75 giving +12 dB and 0 giving -24 dB. Meters splits into three ranges: 0 is Pre, 0.34 is
  // GainRed and 0.7 is Post.
  const std::vector<Row> rows = {
      {0, 1.0f, "On"},        {0, 0.5f, "On"},        {0, 0.49f, "Off"},
      {1, 1.0f, ""},          {2, 0.5f, "Stereo"},    {2, 0.0f, "Mono"},
      {3, 1.0f, "Linked"},    {3, 0.2f, "Unlinked"},  {4, 0.472f, "47.2"},
      {4, 1.0f, "100.0"},     {5, 0.0f, "0.25"},      {5, 0.5f, "1.00"},
      {5, 1.0f, "4.00"},      {6, 0.5f, "0.00"},      {6, 0.0f, "-24.00"},  // six decibels per doubling
      {6, 0.75f, "12.00"},    {9, 0.0f, "-12.00"},    {9, 1.0f, "12.00"},
      {11, 0.75f, "6.00"},    {12, 0.25f, "25.0"},    {13, 0.5f, "0.00"},
      {13, 0.4984f, "-0.04"}, {14, 0.0f, "Pre"},      {14, 0.34f, "GainRed"},
      {14, 0.7f, "Post"},     {15, 1.0f, "PPM"},      {15, 0.4f, "VU"},
      {16, 1.0f, ""},         {17, 1.0f, ""},         {7, 0.3f, ""},
      {23, 0.5f, "300.0"},    {23, 0.0f, "30.0"},     {24, 0.41f, "-14.3"},
      {24, 1.0f, "0.0"},      {25, 0.5f, "9.050"},    {26, 0.5f, "1000.000"},
      {26, 1.0f, "10000.00"}, {27, 0.5f, "6.0"},      {27, 0.0f, "1.0"},
      {27, 1.0f, "10.0"},     {28, 1.0f, " Linear "}, {28, 0.2f, " Circular "},
      {22, 1.0f, ""},         {29, 1.0f, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.index << " at " << row.value);
    rig.set(row.index, row.value);
    EXPECT_EQ(rig.host.parameterDisplay(row.index), row.display);
  }
}

TEST(EmberletParameters, DecibelsCountSixPerDoubling) {
  struct Row {
    float value;
    int decimals;
    const char* text;
  };
  // The texts follow exactly six decibels per doubling. A value of 2.0 gives 6.00, where twenty
  // times the common log would give 6.02, and 0.0625, four halvings, gives -24.00. Zero and
  // negative values print -oo at any number of decimals.
  for (const Row& row : std::vector<Row>{{1.0f, 2, "0.00"},
                                         {2.0f, 2, "6.00"},
                                         {0.0625f, 2, "-24.00"},
                                         {0.0f, 2, "-oo"},
                                         {-1.0f, 1, "-oo"},
                                         {0.5f, 1, "-6.0"}}) {
    // The buffer starts as "junk", so a call that leaves the text unwritten fails the comparison
    // instead of passing on an empty buffer.
    char text[16] = "junk";
    formatDecibels(row.value, row.decimals, text);
    EXPECT_STREQ(text, row.text) << row.value;
  }
}

TEST(EmberletParameters, ValuesForDisplayAndGetParameter) {
  Rig rig;
  struct Row {
    int index;
    float value;
    float shown;
    float kept;  // what getParameter answers
  };
  // shown is the engineering value and kept is the normalised value. Switches show 0 or 1 but keep
  // what was sent: Stereo-Mono at 0.7 shows 1 and keeps 0.7. OverIndic snaps to whole samples from
  // 1 to 10: 0.5 becomes 6 samples and is kept as (6 - 1) / 9 = 5/9. Indices 22 and 40 keep
  // nothing.
  const std::vector<Row> rows = {
      {0, 1.0f, 1.0f, 1.0f},         {2, 0.7f, 1.0f, 0.7f},    {3, 0.3f, 0.0f, 0.3f},  {4, 0.5f, 50.0f, 0.5f},
      {5, 1.0f, 4.0f, 1.0f},         {6, 0.0f, -24.0f, 0.0f},  {9, 1.0f, 12.0f, 1.0f}, {11, 0.25f, -6.0f, 0.25f},
      {12, 0.4f, 40.0f, 0.4f},       {13, 0.75f, 6.0f, 0.75f}, {14, 1.0f, 0.0f, 1.0f}, {16, 1.0f, -1.0f, 1.0f},
      {23, 0.5f, 300.0f, 0.5f},      {24, 1.0f, 1.0f, 1.0f},   {25, 0.0f, 0.0f, 0.0f}, {26, 0.5f, 1000.0f, 0.5f},
      {27, 0.5f, 6.0f, 5.0f / 9.0f}, {28, 0.3f, 0.3f, 0.3f},   {7, 0.3f, 0.0f, 0.3f},  {22, 1.0f, 0.0f, 0.0f},
      {40, 1.0f, 0.0f, 0.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.index);
    rig.set(row.index, row.value);
    // The display value is scaled up to engineering units such as milliseconds, so it is compared
    // within 1e-4. The kept value must match to float precision.
    EXPECT_NEAR(rig.effect->getValueForDisplay(row.index), row.shown, 1e-4);
    EXPECT_FLOAT_EQ(rig.host.getParameter(row.index), row.kept);
  }
}

TEST(EmberletParameters, SwitchProperties) {
  Rig rig;
  struct Row {
    int index;
    bool answered;
    VstInt32 flags;
    VstInt32 maxInteger;
  };
  // Two-state switches answer with maxInteger 1. Meters, which has three positions, answers with 2
  // and with flags 10 instead of 11. Continuous parameters, empty slots and negative indices are
  // not answered.
  const std::vector<Row> rows = {{0, true, 11, 1},  {1, true, 11, 1},  {2, true, 11, 1},  {3, true, 11, 1},
                                 {15, true, 11, 1}, {17, true, 11, 1}, {14, true, 10, 2}, {4, false, 0, 0},
                                 {16, false, 0, 0}, {22, false, 0, 0}, {28, false, 0, 0}, {-3, false, 0, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.index);
    VstParameterProperties properties{};
    // This sentinel shows whether a refused call wrote into the caller's structure anyway.
    properties.flags = 0x5a5a;
    const bool answered = rig.effect->getParameterProperties(row.index, &properties);
    EXPECT_EQ(answered, row.answered);
    if (!row.answered) {
      EXPECT_EQ(properties.flags, 0x5a5a);  // untouched
      continue;
    }
    EXPECT_EQ(properties.flags, row.flags);
    EXPECT_EQ(properties.minInteger, 0);
    EXPECT_EQ(properties.maxInteger, row.maxInteger);
    EXPECT_EQ(properties.stepInteger, 1);
    EXPECT_EQ(properties.largeStepInteger, 1);
  }
}

TEST(EmberletParameters, KneeModesAndTheirCurves) {
  Rig rig;
  struct Row {
    float knee;
    int mode;
    double amount;
  };
  for (const Row& row :
       std::vector<Row>{{0.25f, 1, 0.0}, {0.2f, 0, 0.8}, {0.0f, 0, 0.0}, {1.0f, 1, 1.0}, {0.625f, 1, 0.5}}) {
    SCOPED_TRACE(row.knee);
    rig.set(kKnee, row.knee);
    rig.set(kDrive, 0.75f);  // drive gain 4
    const WorkingValues w = rig.effect->currentWorkingValues();
    EXPECT_EQ(w.knee.mode, row.mode);
    EXPECT_NEAR(w.knee.amount, row.amount, 1e-6);
    // The small-signal gain of the curve, scaled by the drive gain, as the gain-reduction meter needs it.
    const double k = row.amount;
    // In mode 0 the slope at zero is 1 + 0.999999k times the drive gain of 4. For example, k = 0.8
    // gives about 7.2, and k = 0 gives exactly 4.
    double expected = (1.0 - k + 1.999999 * k) * 4.0;
    if (row.mode == 1) {
      // In mode 1 the slope is measured over an input step of 0.000001. With k = 1, a = 1.4 and t
      // is about 3.5e-6, so the expected value is about 4 × 7 = 28. With k = 0, a = 42 and the
      // expected value is about 8.2.
      const double a = 1.4 * std::pow(30.0, 1.0 - std::sqrt(std::sqrt(std::sqrt(k))));
      const double t = a * 0.000001 / (a - 1.0 + 0.000001);
      expected = 4.0 * (2.0 * t - t * t) / 0.000001;
    }
    // The tolerance is relative, because the expected gain ranges from 4 to about 28 across the
    // rows.
    EXPECT_NEAR(rig.effect->makeupGain(), expected, expected * 1e-5);
    EXPECT_NEAR(w.makeupValue, expected, expected * 1e-5);
    // The transfer curve is the curve's inverse: full scale stays, a level below it needs less drive.
    EXPECT_FLOAT_EQ(rig.effect->kneeTransfer(1.0f), 1.0f);
    EXPECT_LE(rig.effect->kneeTransfer(0.5f), 0.5f);
  }
}

// The global parameters keep one value in every program; the others belong to the current program.
TEST(EmberletParameters, GlobalsReachEveryProgram) {
  Rig rig;
  // Process, Stereo-Mono, Meters, MeterScale and index 17 are global, while Speed (4) and Output
  // (13) belong to a program. The else branch relies on no other program already storing exactly
  // 0.33 at those two indices.
  for (const int index : {0, 2, 14, 15, 17, 4, 13}) {
    SCOPED_TRACE(index);
    const bool global = index != 4 && index != 13;
    rig.set(index, 0.33f);
    for (int program = 0; program < kNumPrograms; ++program) {
      const float stored = rig.effect->programValue(program, index);
      if (global || program == rig.effect->getCurrentProgramIndex())
        EXPECT_EQ(stored, 0.33f) << "program " << program;
      else
        EXPECT_NE(stored, 0.33f) << "program " << program;
    }
  }
}

TEST(EmberletParameters, ApplyingAProgramMovesOnlyTheEngine) {
  Rig rig;
  // The value is written straight into program 5's store. Selecting the program then pushes it to
  // the engine, without going through setParameter.
  rig.effect->setProgramValue(5, kProcess, 0.0f);
  rig.effect->selectProgram(5);
  EXPECT_EQ(rig.host.getParameter(kProcess), 0.0f);
  EXPECT_EQ(rig.host.parameterDisplay(kProcess), "Off");
  // Process is global when set by the host, yet selecting program 5 must not copy its Off to the
  // other programs. They all still hold 1.0.
  for (int program = 0; program < kNumPrograms; ++program)
    if (program != 5) {
      EXPECT_EQ(rig.effect->programValue(program, kProcess), 1.0f) << program;
    }
}

// Whatever a host or a typed entry sends, nothing that is not a number reaches the audio.
TEST(EmberletParameters, HostileValuesStayNormalised) {
  Rig rig;
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Row {
    float sent;
    float kept;
  };
  for (const int index : {kReleaseMul, kSpeed, kDrive, kOutput, kVuIntegr, kPpmReturn}) {
    // The rows run in order on one rig, so NaN arrives right after 0.5 and must leave 0.5 in
    // place. Infinities and numbers out of range clamp to 0 or 1.
    for (const Row& row :
         std::vector<Row>{{0.5f, 0.5f}, {kNan, 0.5f}, {-kInf, 0.0f}, {-3.0f, 0.0f}, {kInf, 1.0f}, {7.0f, 1.0f}}) {
      SCOPED_TRACE(testing::Message() << index << " sent " << row.sent);
      rig.set(index, row.sent);
      EXPECT_EQ(rig.host.getParameter(index), row.kept);
      // Audio is run after every hostile value, so a NaN or infinity that slipped into the working
      // values would show up as a non-finite sample.
      const emberlettest::Stereo out =
          rig.run({emberlettest::sine(256, 440.0, 0.9, 44100.0), emberlettest::sine(256, 660.0, 0.9, 44100.0)});
      for (const double y : out.left) ASSERT_TRUE(std::isfinite(y));
      for (const double y : out.right) ASSERT_TRUE(std::isfinite(y));
    }
  }
}

TEST(EmberletParameters, TypedReleaseMultiplier) {
  struct Row {
    const char* typed;
    float normalised;
  };
  // Text is read as a multiplier in 0.25 to 4 and mapped back through 0.25 times sixteen to the
  // value: "2" gives 0.75. Leading blanks and a plus sign are accepted. Values at or below 0.25,
  // zero, negatives, non-numbers, "nan" and "inf" all give 0, and anything above 4 gives 1.
  const std::vector<Row> rows = {{"1", 0.5f},    {"4", 1.0f},   {"2", 0.75f},  {" 2", 0.75f}, {"+0.5", 0.25f},
                                 {"0.25", 0.0f}, {"0.1", 0.0f}, {"0", 0.0f},   {"-2", 0.0f},  {"abc", 0.0f},
                                 {"", 0.0f},     {"nan", 0.0f}, {"inf", 0.0f}, {"100", 1.0f}};
  for (const Row& row : rows) EXPECT_NEAR(releaseMulFromText(row.typed), row.normalised, 1e-6) << row.typed;
}

}  // namespace
