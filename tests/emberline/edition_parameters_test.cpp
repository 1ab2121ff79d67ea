// The first edition's parameter set as a host meets it: its own numbering onto the shared meanings,
// names, labels and value texts, switch properties, the indices that answer nothing, the parameters
// kept equal in every program, and the band laws that differ from the full edition's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/emberline/edition_instance.h"
#include "tests/support/parameter_checks.h"

namespace {

using editiontest::chunkValue;
using editiontest::Instance;
using editiontest::kPrograms;

// Used as the fine-tune positions 1/3 and 2/3.
constexpr float kThird = 1.0f / 3.0f;

// The instance is optional so that `fresh()` can replace it. `TearDown` checks text violations
// only on the host that exists at the end.
class EditionParameters : public ::testing::Test {
 protected:
  void SetUp() override { instance.emplace(); }
  void TearDown() override { testsupport::expectNoTextViolations(host()); }

  // Each table row starts from a new instance: program 0 and the default preferences.
  void fresh() { instance.emplace(); }
  vsthost::Host& host() { return instance->host; }
  emberline::Emberline& effect() { return *instance->effect; }

  // Declared before `instance`, so the settings root exists before any instance reads preferences
  // and is destroyed after the last one.
  testsupport::TempSettingsRoot settingsRoot;
  std::optional<Instance> instance;
};

TEST_F(EditionParameters, NamesAndLabels) {
  // Expected names and labels include their leading and trailing spaces. A name of "-" marks
  // indices with no name, including 27 and 31, which still carry labels.
  const testsupport::NameLabelCase cases[] = {
      {0, " Process ", ""},         {1, " Mode", ""},              {2, " Mono Stereo", ""},
      {3, " Link", ""},             {4, " Drive ", " dB "},        {5, " Knee ", " % "},
      {6, " Speed ", " % "},        {7, " Release ", " * "},       {8, " HighAdjust ", " dB "},
      {9, " LowAdjust ", " dB "},   {10, " HighFreq ", " Hz "},    {11, " LowFreq ", " Hz "},
      {12, " Mix ", " % "},         {13, " Ceiling ", " dB "},     {14, " Output ", " dB "},
      {15, " LowSat", " dB "},      {16, " MidSat ", " dB "},      {17, " HighSat ", " dB "},
      {18, " LowRel ", " * "},      {19, " MidRel ", " * "},       {20, " HighRel ", " * "},
      {21, " Meters ", ""},         {22, " MeterType ", ""},       {27, "-", " ms "},
      {28, " FineTune ", " % "},    {31, "-", ""},                 {32, " Long ", ""},
      {33, " Auto ", ""},           {34, " Brickwall ", ""},       {35, " MeterScale ", " dB "},
      {36, " L R ", ""},            {49, " VU Integr ", " ms "},   {50, " VU Refer ", " dBFS "},
      {51, " PPM Integr ", " ms "}, {52, " PPM Return ", " ms "},  {53, " OverIndic ", " samples "},
      {54, " Knob Mode ", " "},
      // Slots that live only in the program, indices without a parameter, and the hidden selector.
      {23, "-", "-"},               {26, "-", "-"},                {29, "-", "-"},
      {30, "-", "-"},               {37, "-", "-"},                {47, "-", "-"},
      {48, "-", "-"},               {55, "-", "-"},                {64, "-", "-"},
      {65, "-", "-"},               {66, "-", "-"},                {1000, "-", "-"},
      {-1, "-", "-"},
  };
  testsupport::expectNamesAndLabels(host(), cases);
}

TEST_F(EditionParameters, ValueDisplays) {
  // Each row lists index and value pairs set in order, then the index whose text is read. A later
  // setting can change an earlier one's text: Drive at 1 reads 24.00 alone but 3.00 once fine tune
  // is at 0.
  const std::vector<testsupport::DisplayCase> cases = {
      {{{0, 0.0f}}, 0, " Off "},
      {{{1, 1.0f}}, 1, " MultiBand "},
      {{{2, 1.0f}, {36, 0.5f}}, 2, " L-R "},
      {{{2, 0.0f}}, 2, " Mono "},
      {{{3, 0.0f}}, 3, " Unlinked "},
      {{{4, 1.0f}}, 4, "24.00"},
      {{{5, 0.25f}}, 5, "25.0"},
      {{{6, 1.0f}}, 6, "100.0"},
      {{{7, 1.0f}}, 7, "4.00"},
      {{{10, 0.5f}}, 10, "4000"},
      {{{11, 1.0f}}, 11, "400.0"},
      {{{12, 0.123f}}, 12, "12.3"},
      // Saturation shows x * 12 - 6 decibels.
      {{{15, 1.0f}}, 15, "6.00"},
      {{{15, 0.0f}}, 15, "-6.00"},
      {{{16, 0.5f}}, 16, "0.00"},
      {{{17, 0.75f}}, 17, "3.00"},
      {{{17, 1.0f}, {28, 0.0f}}, 17, "6.00"},  // fine tune leaves it alone
      // Band release shows its multiplier, 0.25 to 4.
      {{{18, 1.0f}}, 18, "4.00"},
      {{{18, 0.0f}}, 18, "0.25"},
      {{{19, 0.5f}}, 19, "1.00"},
      {{{20, 0.75f}}, 20, "2.00"},
      {{{21, 0.5f}}, 21, " GainRed "},
      {{{22, 1.0f}}, 22, " PPM "},
      {{{27, 0.5f}}, 27, "-"},
      {{{28, 0.0f}}, 28, "13"},
      {{{28, kThird}}, 28, "25"},
      // Fine tune re-applies Ceiling, Drive, the shelves and Output with their kept values.
      {{{4, 1.0f}, {28, 0.0f}}, 4, "3.00"},
      {{{13, 0.0f}, {28, kThird}}, 13, "-6.00"},
      {{{8, 1.0f}, {28, 2.0f * kThird}}, 8, "6.00"},
      {{{9, 0.0f}, {28, 0.0f}}, 9, "-1.50"},
      {{{14, 1.0f}, {28, kThird}}, 14, "6.00"},
      {{{31, 1.0f}}, 31, "-"},
      {{{31, 0.0f}}, 31, "-"},
      {{{32, 1.0f}}, 32, " Long "},
      {{{33, 1.0f}}, 33, " Auto "},
      {{{34, 0.0f}}, 34, " Off "},
      {{{34, 1.0f}}, 34, " BrickWall "},
      {{{35, 1.0f}}, 35, "-40..+6"},
      {{{35, 0.0f}}, 35, "-20..+3"},
      {{{36, 0.5f}}, 36, " L "},
      {{{36, 1.0f}}, 36, " R "},
      {{{49, 1.0f}}, 49, "3000"},
      {{{50, 1.0f}}, 50, "1.0"},
      {{{51, 1.0f}}, 51, "100"},
      {{{52, 0.5f}}, 52, "1000"},
      {{{53, 0.2f}}, 53, "3.000000"},
      {{{54, 0.0f}}, 54, " Circular "},
      {{{23, 0.7f}}, 23, ""},
      {{{47, 0.7f}}, 47, ""},
      {{}, 48, ""},
      {{{65, 0.6f}}, 65, ""},
  };
  // The lambda builds a new instance for each row and returns that instance's host; a host
  // reference taken before `fresh()` would refer to the destroyed instance.
  testsupport::expectDisplays(
      [this]() -> vsthost::Host& {
        fresh();
        return host();
      },
      cases);
}

TEST_F(EditionParameters, SwitchAndStepProperties) {
  struct Case {
    VstInt32 index;
    VstInt32 flags;  // 0: the parameter has no properties
    VstInt32 maxInteger;
  };
  // Rows with flags 0 must have no properties at all. The others have minimum 0; index 21 has
  // maximum 2 and index 28 has maximum 3, while the rest have maximum 1.
  const Case cases[] = {
      {0, 11, 1},  {1, 11, 1},  {2, 11, 1},  {3, 11, 1},  {22, 11, 1}, {31, 11, 1}, {32, 11, 1},
      {33, 11, 1}, {34, 11, 1}, {35, 11, 1}, {21, 10, 2}, {28, 10, 3}, {4, 0, 0},   {20, 0, 0},
      {23, 0, 0},  {27, 0, 0},  {36, 0, 0},  {47, 0, 0},  {49, 0, 0},  {54, 0, 0},  {65, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const std::optional<VstParameterProperties> properties = host().parameterProperties(c.index);
    // Asserting presence first keeps the dereferences below from running on an empty result.
    ASSERT_EQ(properties.has_value(), c.flags != 0);
    if (!properties) continue;
    EXPECT_EQ(properties->flags, c.flags);
    EXPECT_EQ(properties->minInteger, 0);
    EXPECT_EQ(properties->maxInteger, c.maxInteger);
  }
}

TEST_F(EditionParameters, WhatEachIndexAnswers) {
  struct Case {
    VstInt32 index;
    float set;
    float answer;
  };
  // Program-only slots and real parameters return what was set. Indices 48, 55, 64, 66, 71, 72 and
  // −1 always answer 0. The selector 65 snaps its input: 0.4 gives 0.333, 0.8 gives 1 and 0.1
  // gives 0.
  const Case cases[] = {
      {4, 0.3f, 0.3f},   {23, 0.3f, 0.3f}, {26, 0.4f, 0.4f},  {29, 0.6f, 0.6f},  {30, 0.7f, 0.7f},
      {37, 0.2f, 0.2f},  {47, 0.9f, 0.9f}, {31, 1.0f, 1.0f},  {36, 0.5f, 0.5f},  {49, 0.25f, 0.25f},
      {48, 0.5f, 0.0f},  {55, 0.5f, 0.0f}, {64, 0.5f, 0.0f},  {66, 0.5f, 0.0f},  {71, 0.5f, 0.0f},
      {72, 0.5f, 0.0f},  {-1, 0.5f, 0.0f},
      // The hidden selector answers for Mono Stereo and L R.
      {65, 0.4f, 0.333f}, {65, 0.8f, 1.0f}, {65, 0.1f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    fresh();
    host().setParameter(c.index, c.set);
    EXPECT_EQ(host().getParameter(c.index), c.answer);
  }
}

TEST_F(EditionParameters, ChannelSelectorSetsMonoStereoAndLrAtTheirIndices) {
  // The two writes produce opposite pairs on 2 and 36, so each write is shown to set both indices.
  host().setParameter(65, 0.6f);
  EXPECT_EQ(host().getParameter(2), 0.0f);
  EXPECT_EQ(host().getParameter(36), 1.0f);
  host().setParameter(65, 0.9f);
  EXPECT_EQ(host().getParameter(2), 1.0f);
  EXPECT_EQ(host().getParameter(36), 0.0f);
}

TEST_F(EditionParameters, ProgramOnlySlotsLiveInTheCurrentProgram) {
  // Each index is written into program 0's record only, and program 1 keeps 0 at that index; no
  // `fresh()` is needed because every index is distinct.
  for (const VstInt32 index : {23, 24, 25, 26, 29, 30, 37, 42, 47}) {
    SCOPED_TRACE(index);
    host().setParameter(index, 0.625f);
    const std::vector<std::uint8_t> chunk = host().getChunk();
    EXPECT_EQ(chunkValue(chunk, 0, index), 0.625f);
    EXPECT_EQ(chunkValue(chunk, 1, index), 0.0f);
  }
}

TEST_F(EditionParameters, GlobalParametersChangeEveryProgram) {
  struct Case {
    VstInt32 index;
    float value;
    bool global;
  };
  // Global parameters must appear in all thirty records. Non-globals must change only program 0
  // and leave every other record as it was before the write.
  const Case cases[] = {
      {0, 0.0f, true},   {2, 0.0f, true},   {21, 1.0f, true},  {22, 1.0f, true},  {27, 0.5f, true},
      {31, 1.0f, true},  {35, 1.0f, true},
      // Their neighbours, and the parameters that sit where globals sit in the full edition.
      {1, 1.0f, false},  {23, 0.5f, false}, {25, 1.0f, false}, {26, 1.0f, false}, {28, 0.0f, false},
      {36, 1.0f, false}, {4, 0.9f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    fresh();
    const std::vector<std::uint8_t> before = host().getChunk();
    host().setParameter(c.index, c.value);
    const std::vector<std::uint8_t> after = host().getChunk();
    EXPECT_EQ(chunkValue(after, 0, c.index), c.value);
    for (int k = 1; k < kPrograms; ++k)
      EXPECT_EQ(chunkValue(after, k, c.index), c.global ? c.value : chunkValue(before, k, c.index)) << "program " << k;
  }
}

TEST_F(EditionParameters, BandLawsAndTheirDisplayValues) {
  struct Case {
    VstInt32 index;
    float value;
    double gain;  // saturation gain or release multiplier
  };
  // Saturation gain is 2 to the power (2x − 1), so 0.75 gives √2 and 0.25 gives √0.5.
  const Case cases[] = {
      {15, 1.0f, 2.0},  {15, 0.0f, 0.5},  {15, 0.5f, 1.0}, {16, 0.75f, std::sqrt(2.0)}, {17, 0.25f, std::sqrt(0.5)},
      {18, 1.0f, 4.0},  {18, 0.0f, 0.25}, {19, 0.5f, 1.0}, {20, 0.75f, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << " at " << c.value);
    fresh();
    host().setParameter(c.index, c.value);
    const effect::WorkingValues w = effect().currentWorkingValues();
    // Maps an index to its band, 0 to 2: for example 15 and 18 both map to band 0, and 17 and 20
    // both map to band 2. Indices below 18 select saturation gain; the rest select band release.
    const int band = (c.index - 15) % 3;
    const double actual = c.index < 18 ? w.saturationGain[band] : w.bandReleaseMultiplier[band];
    EXPECT_NEAR(actual, c.gain, 1e-12);
    if (c.index < 18) {
      // Saturation also keeps the reciprocal of its gain, checked to the same tolerance.
      EXPECT_NEAR(w.saturationInverse[band], 1.0 / c.gain, 1e-12);
    }
    // The display value is the linear gain or multiplier, even though the value text shows
    // saturation in decibels.
    EXPECT_FLOAT_EQ(effect().getValueForDisplay(c.index), static_cast<float>(c.gain));
  }
}

TEST_F(EditionParameters, WeqSlotIsStoredButNeverSwitchesOversampling) {
  // The WEQ slot reads back 1, yet the working values keep WEQ off. The working rate stays 44100
  // after pending work is applied, and the display value stays 0.
  host().setParameter(31, 1.0f);
  EXPECT_EQ(host().getParameter(31), 1.0f);
  EXPECT_EQ(effect().currentWorkingValues().weqOn, 0);
  effect().applyPendingWork();
  EXPECT_EQ(effect().engineForAudioThread().workingRate(), 44100.0);
  EXPECT_EQ(effect().getValueForDisplay(31), 0.0f);
}

}  // namespace
