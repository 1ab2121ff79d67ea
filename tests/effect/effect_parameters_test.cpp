// The full edition's parameter set as a host and the editor meet it: names, labels, value texts,
// switch properties, display values, the laws from normalised values to working values, and the
// parameters whose handling differs from "keep the value, store it in the current program".
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "editions/emberline2/emberline2.h"
#include "platform/vsthost/vst_host.h"
#include "tests/support/parameter_checks.h"
#include "tests/support/temp_settings.h"

namespace {

using effect::WorkingValues;

constexpr int kPrograms = 30;
constexpr float kThird = 1.0f / 3.0f;
constexpr float kTwoThirds = 2.0f / 3.0f;

using testsupport::Setting;

// Reads one float out of a state chunk by byte offset: header, then fixed-size records per
// program, then 24 bytes before the values. For program 1 and index 23 the offset is 32 + 1*192 +
// 24 + 4*23 = 340. The chunk must reach offset + 4 bytes; this is not checked here.
float chunkValue(const std::vector<std::uint8_t>& chunk, int program, int index) {
  constexpr std::size_t kHeaderBytes = 32;
  constexpr std::size_t kRecordBytes = 24 + 4 * 42;
  float value = 0.0f;
  // memcpy reads the bytes whatever their alignment, where a cast pointer into the byte buffer
  // could not.
  std::memcpy(&value, chunk.data() + kHeaderBytes + program * kRecordBytes + 24 + 4 * index, sizeof value);
  return value;
}

// The tolerance is relative for magnitudes above 1 and absolute below: an expected 16000 allows
// 1.6e-5, an expected 0.125 allows 1e-9.
void expectClose(double actual, double expected) {
  EXPECT_NEAR(actual, expected, 1e-9 * std::max(1.0, std::fabs(expected)));
}

class EmberlineParameters : public ::testing::Test {
 protected:
  // Every case starts attached, so a case that never calls fresh() still sees program 0 and the
  // default preferences.
  void SetUp() override { fresh(); }
  // Runs after every case, including those that reattach many times, so it sees the host as the
  // case left it.
  void TearDown() override { testsupport::expectNoTextViolations(host); }

  // A newly constructed instance, so that a case starts from program 0 and the default preferences.
  void fresh() {
    // The factory keeps the raw effect pointer so cases can call the effect's own methods besides
    // going through the host. An ASSERT inside this helper only returns from fresh(), not from the
    // calling test.
    ASSERT_TRUE(host.attach([this](audioMasterCallback cb) {
      effect = new emberline2::Emberline(cb);
      return effect->getAeffect();
    })) << host.error();
  }

  // Settings are applied in the order given; several cases depend on that order, for example the
  // fine tune set before or after a gain.
  void apply(const std::vector<Setting>& settings) { testsupport::applySettings(host, settings); }

  // Returns a WorkingValues by value, a snapshot at the time of the call; call it again after
  // further settings.
  WorkingValues working() const { return effect->currentWorkingValues(); }

  // Declared first: the host closes the effect, which writes its preferences, before the root goes.
  testsupport::TempSettingsRoot settingsRoot;
  // Member order makes the host go before settingsRoot, so the preference write on close still
  // finds its folder.
  vsthost::Host host;
  emberline2::Emberline* effect = nullptr;  // the record's object; effClose deletes it
};

TEST_F(EmberlineParameters, NamesAndLabels) {
  // Each case is index, expected name, expected label. The padding spaces are part of the expected
  // text, so names and labels are compared exactly.
  const testsupport::NameLabelCase cases[] = {
      {0, " Process ", ""},       {1, " Mode", ""},           {2, " Mono Stereo", ""},
      {3, " Link", ""},           {4, " Drive ", " dB "},     {5, " Knee ", " % "},
      {6, " Speed ", " % "},      {7, " Release ", " * "},    {8, " HighAdjust ", " dB "},
      {9, " LowAdjust ", " dB "}, {10, " HighFreq ", " Hz "}, {11, " LowFreq ", " Hz "},
      {12, " Mix ", " % "},       {13, " Ceiling ", " dB "},  {14, " Output ", " dB "},
      {15, " LowSat", " dB "},    {16, " MidSat ", " dB "},   {17, " HighSat ", " dB "},
      {18, " LowRel ", " * "},    {19, " MidRel ", " * "},    {20, " HighRel ", " * "},
      {21, " Meters ", ""},       {22, " MeterType ", ""},    {23, "-", " ms "},
      {24, " FineTune ", " % "},  {25, " MeterScale ", " dB "}, {26, " WEQ ", ""},
      {27, " Long ", ""},         {28, " Auto ", ""},         {29, " Brickwall ", ""},
      {30, " L R ", ""},          {43, " VU Integr ", " ms "}, {44, " VU Refer ", " dBFS "},
      {45, " PPM Integr ", " ms "}, {46, " PPM Return ", " ms "}, {47, " OverIndic ", " samples "},
      {48, " Knob Mode ", " "},   {57, "-", "-"},
      // Unnamed slots inside and outside the host's range, and indices no parameter has.
      {31, "-", "-"},             {36, "-", "-"},             {41, "-", "-"},
      {42, "-", "-"},             {49, "-", "-"},             {56, "-", "-"},
      {58, "-", "-"},             {71, "-", "-"},             {72, "-", "-"},
      {1000, "-", "-"},           {-1, "-", "-"},
  };
  // Indices -1 and 1000 must answer "-" for both texts as well.
  testsupport::expectNamesAndLabels(host, cases);
}

TEST_F(EmberlineParameters, ValueDisplays) {
  // Each case is the settings to apply, the index to show and the exact text. Switches flip at
  // 0.5: 0.5 shows " On ", 0.49 " Off ". Drive shows 48x-24 dB times the fine tune factor: x=1
  // with fine tune 0 gives 24*0.125 = 3.00, and fine tune kThird gives -24*0.25 = -6.00. Mono
  // Stereo shows " L-R " whenever L R is set, even with Mono Stereo at 1. LowFreq shows 25*16^x,
  // so 0.5 shows 100.0. Output 0.4984 gives 24*0.4984-12 = -0.0384, shown as -0.04.
  const std::vector<testsupport::DisplayCase> cases = {
      {{{0, 1.0f}}, 0, " On "},
      {{{0, 0.5f}}, 0, " On "},
      {{{0, 0.49f}}, 0, " Off "},
      {{{1, 1.0f}}, 1, " MultiBand "},
      {{{1, 0.2f}}, 1, " SingleBnd "},
      {{{2, 1.0f}}, 2, " Stereo "},
      {{{2, 0.0f}}, 2, " Mono "},
      {{{2, 1.0f}, {30, 0.5f}}, 2, " L-R "},
      {{{2, 0.0f}, {30, 1.0f}}, 2, " L-R "},
      {{{3, 1.0f}}, 3, " Linked "},
      {{{3, 0.0f}}, 3, " Unlinked "},
      {{{4, 1.0f}}, 4, "24.00"},
      {{{4, 0.0f}}, 4, "-24.00"},
      {{{4, 0.5f}}, 4, "0.00"},
      {{{4, 0.75f}}, 4, "12.00"},
      {{{4, 1.0f}, {24, 0.0f}}, 4, "3.00"},
      {{{24, 0.0f}, {4, 1.0f}}, 4, "3.00"},
      {{{4, 0.0f}, {24, kThird}}, 4, "-6.00"},
      {{{5, 0.25f}}, 5, "25.0"},
      {{{5, 0.2499f}}, 5, "25.0"},
      {{{6, 1.0f}}, 6, "100.0"},
      {{{12, 0.5f}}, 12, "50.0"},
      {{{12, 0.123f}}, 12, "12.3"},
      {{{7, 0.5f}}, 7, "1.00"},
      {{{7, 1.0f}}, 7, "4.00"},
      {{{7, 0.0f}}, 7, "0.25"},
      {{{8, 1.0f}}, 8, "12.00"},
      {{{8, 0.0f}}, 8, "-12.00"},
      {{{8, 1.0f}, {24, kTwoThirds}}, 8, "6.00"},
      {{{9, 0.25f}}, 9, "-6.00"},
      {{{10, 0.5f}}, 10, "4000"},
      {{{10, 1.0f}}, 10, "16000"},
      {{{10, 0.0f}}, 10, "1000"},
      {{{11, 0.5f}}, 11, "100.0"},
      {{{11, 1.0f}}, 11, "400.0"},
      {{{11, 0.0f}}, 11, "25.0"},
      {{{13, 0.0f}}, 13, "-12.00"},
      {{{13, 0.0f}, {24, kThird}}, 13, "-6.00"},
      {{{14, 0.4984f}}, 14, "-0.04"},
      {{{14, 1.0f}}, 14, "12.00"},
      {{{15, 0.75f}}, 15, "6.00"},
      {{{16, 0.0f}}, 16, "-12.00"},
      {{{17, 1.0f}, {24, 0.0f}}, 17, "12.00"},  // fine tune leaves the saturation span alone
      {{{18, 0.5f}}, 18, "1.00"},
      {{{19, 1.0f}}, 19, "16.00"},
      {{{20, 0.0f}}, 20, "0.06"},
      {{{21, 0.0f}}, 21, " Pre "},
      {{{21, 0.33f}}, 21, " Pre "},
      {{{21, 0.5f}}, 21, " GainRed "},
      {{{21, 1.0f}}, 21, " Post "},
      {{{22, 0.5f}}, 22, " PPM "},
      {{{22, 0.4f}}, 22, " VU "},
      {{{23, 0.5f}}, 23, "-"},
      {{{24, 1.0f}}, 24, "100"},
      {{{24, 0.0f}}, 24, "13"},
      {{{24, kThird}}, 24, "25"},
      {{{24, kTwoThirds}}, 24, "50"},
      {{{25, 1.0f}}, 25, "-40..+6"},
      {{{25, 0.0f}}, 25, "-20..+3"},
      {{{25, 0.49f}}, 25, "-20..+3"},
      {{{26, 1.0f}}, 26, " WEQ "},
      {{{26, 0.0f}}, 26, " Off "},
      {{{27, 1.0f}}, 27, " Long "},
      {{{27, 0.0f}}, 27, " Off "},
      {{{28, 1.0f}}, 28, " Auto "},
      {{{28, 0.0f}}, 28, " Off "},
      {{{29, 1.0f}}, 29, " BrickWall "},
      {{{29, 0.0f}}, 29, " Off "},
      {{{30, 0.0f}}, 30, " OO-O"},
      {{{30, 0.5f}}, 30, " L "},
      {{{30, 1.0f}}, 30, " R "},
      {{{43, 0.5f}}, 43, "300"},
      {{{43, 1.0f}}, 43, "3000"},
      {{{43, 0.0f}}, 43, "30"},
      {{{44, 1.0f}}, 44, "1.0"},
      {{{44, 0.41f}}, 44, "0.2"},
      {{{44, 0.0f}}, 44, "0.1"},
      {{{45, 0.5f}}, 45, "9"},
      {{{45, 1.0f}}, 45, "100"},
      {{{46, 0.5f}}, 46, "1000"},
      {{{46, 1.0f}}, 46, "10000"},
      {{{47, 0.2f}}, 47, "3.000000"},
      {{{47, 0.0f}}, 47, "1.000000"},
      {{{47, 1.0f}}, 47, "10.00000"},
      {{{48, 1.0f}}, 48, " Linear "},
      {{{48, 0.0f}}, 48, " Circular "},
      {{{31, 0.7f}}, 31, ""},
      {{}, 42, ""},
      {{{57, 0.6f}}, 57, ""},
      {{}, 72, ""},
  };
  // Each case gets a newly attached effect, so a setting from one case, such as L R, cannot change
  // the text of the next.
  testsupport::expectDisplays(
      [this]() -> vsthost::Host& {
        fresh();
        return host;
      },
      cases);
}

// The drive gain is 256^(ft*x)/16^ft, so x = 0.5 gives 16^ft/16^ft = 1 at every fine tune step,
// while x = 1 with factor 0.125 gives 16^0.125, shown as 3 dB.
TEST_F(EmberlineParameters, FineTuneScalesDriveButNotItsCentre) {
  apply({{4, 1.0f}, {24, 0.0f}});
  EXPECT_EQ(host.parameterDisplay(4), "3.00");
  expectClose(working().driveGain, std::pow(16.0, 0.125));
  EXPECT_FLOAT_EQ(effect->getValueForDisplay(4), 3.0f);

  // The fine tune is set before the drive here, the opposite order to the first part, so both
  // orders are covered.
  for (const float fineTune : {0.0f, kThird, kTwoThirds, 1.0f}) {
    SCOPED_TRACE(fineTune);
    apply({{24, fineTune}, {4, 0.5f}});
    EXPECT_EQ(host.parameterDisplay(4), "0.00");
    expectClose(working().driveGain, 1.0);
  }
}

// The gains are set while the fine tune is still at its default, then only the fine tune moves.
// The expectations show each gain recomputed from its kept normalised value with factor 0.125.
TEST_F(EmberlineParameters, FineTuneReappliesTheScaledParametersWithTheirKeptValues) {
  // The scaled parameters are set first; only the fine tune change may move their working values.
  apply({{13, 0.0f}, {4, 1.0f}, {8, 1.0f}, {9, 0.0f}, {14, 1.0f}});
  host.setParameter(24, 0.0f);
  const WorkingValues w = working();
  // Ceiling and output scale by the square root of the fine tune factor, the other gains by the
  // factor itself.
  const double s = std::sqrt(0.125);
  expectClose(w.fineTune, 0.125);
  // Ceiling at x = 0: 16^(s*0)/4^s leaves 1/4^s.
  expectClose(w.ceilingGain, 1.0 / std::pow(4.0, s));
  expectClose(w.driveGain, std::pow(256.0, 0.125) / std::pow(16.0, 0.125));
  expectClose(w.highShelfGain, std::pow(16.0, 0.125) / std::pow(4.0, 0.125));
  expectClose(w.lowShelfGain, 1.0 / std::pow(4.0, 0.125));
  expectClose(w.outputGain, std::pow(16.0, s) / std::pow(4.0, s));
}

// Below 0.25 the knee is mode 0 with amount 4x, so 0.2499 gives 0.9996. From 0.25 it is mode 1
// with amount (x-0.25)/0.75, so 0.625 gives 0.5 and 1 gives 1.
TEST_F(EmberlineParameters, KneeSwitchesModeAtOneQuarter) {
  struct Case {
    float x;
    int mode;
    double amount;
  };
  const Case cases[] = {
      {0.0f, 0, 0.0}, {0.2499f, 0, 0.9996}, {0.25f, 1, 0.0}, {0.625f, 1, 0.5}, {1.0f, 1, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    host.setParameter(5, c.x);
    const WorkingValues w = working();
    EXPECT_EQ(w.knee.mode, c.mode);
    EXPECT_NEAR(w.knee.amount, c.amount, 1e-6);
  }
}

// The kept value is rounded to ninths as trunc(9x+0.5)/9, and the threshold is that step plus one.
// For 0.05: 0.45+0.5 truncates to 0, giving kept 0 and threshold 1. For 0.06: 1.04 truncates to 1,
// giving 1/9 and threshold 2.
TEST_F(EmberlineParameters, OverIndicatorKeepsNinths) {
  struct Case {
    float x;
    float kept;
    double threshold;
  };
  const Case cases[] = {
      {0.2f, 2.0f / 9.0f, 3.0}, {0.5f, 5.0f / 9.0f, 6.0}, {0.05f, 0.0f, 1.0}, {0.06f, 1.0f / 9.0f, 2.0},
      {1.0f, 1.0f, 10.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    host.setParameter(47, c.x);
    // The host reads back the rounded value, not the raw one it sent.
    EXPECT_FLOAT_EQ(host.getParameter(47), c.kept);
    EXPECT_NEAR(working().overThreshold, c.threshold, 1e-5);
    EXPECT_NEAR(effect->getValueForDisplay(47), c.threshold, 1e-5);
  }
  host.setParameter(47, 0.2f);
  // After the loop has moved the value, 0.2 again rounds to 2/9, and the display shows six
  // decimals.
  EXPECT_FLOAT_EQ(host.getParameter(47), 0.2222222f);
  EXPECT_EQ(host.parameterDisplay(47), "3.000000");
}

// Values up to a boundary between 0.0612 and 0.0613 read back 0 and give time -1, while the chunk
// keeps the raw value. Values from there to 0.125 are raised to 0.125 with time 0. Above that the
// time is 1000*(x-0.125)/0.875, so 0.5 gives 375/0.875, about 428.57 ms.
TEST_F(EmberlineParameters, ReservedTimeIsRaisedOrSwitchedOff) {
  struct Case {
    float x;
    float kept;
    float stored;  // in every program: the parameter is kept equal in all of them
    double timeMs;
  };
  const Case cases[] = {
      {0.1f, 0.125f, 0.125f, 0.0},
      {0.05f, 0.0f, 0.05f, -1.0},
      {0.0612f, 0.0f, 0.0612f, -1.0},
      {0.0613f, 0.125f, 0.125f, 0.0},
      {0.5f, 0.5f, 0.5f, 375.0 / 0.875},
      {1.0f, 1.0f, 1.0f, 1000.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    host.setParameter(23, c.x);
    // The comparison is exact, so the read-back must be exactly 0.125 or 0, not merely close.
    EXPECT_EQ(host.getParameter(23), c.kept);
    EXPECT_NEAR(working().reservedTimeMs, c.timeMs, 1e-4);
    EXPECT_NEAR(effect->getValueForDisplay(23), c.timeMs, 1e-4);
    const std::vector<std::uint8_t> chunk = host.getChunk();
    // Every program record must hold the stored value, not only the current one.
    for (int k = 0; k < kPrograms; ++k) EXPECT_EQ(chunkValue(chunk, k, 23), c.stored) << "program " << k;
  }
}

// The selector works in quarters. Below 0.25 it gives mono and L R 0. Then L R 0.5, shown as L.
// Then L R 1, shown as R. From 0.75 it gives stereo and L R 0. It reads back as 0, 0.333, 0.667 or
// 1.
TEST_F(EmberlineParameters, ChannelSelectorSetsMonoStereoAndLrTogether) {
  struct Case {
    float selector;
    float monoStereo;
    float lr;
    float answer;
    const char* display2;
    const char* display30;
  };
  const Case cases[] = {
      {0.1f, 0.0f, 0.0f, 0.0f, " Mono ", " OO-O"},
      {0.2499f, 0.0f, 0.0f, 0.0f, " Mono ", " OO-O"},
      {0.25f, 0.0f, 0.5f, 0.333f, " L-R ", " L "},
      {0.3f, 0.0f, 0.5f, 0.333f, " L-R ", " L "},
      {0.4999f, 0.0f, 0.5f, 0.333f, " L-R ", " L "},
      {0.5f, 0.0f, 1.0f, 0.667f, " L-R ", " R "},
      {0.6f, 0.0f, 1.0f, 0.667f, " L-R ", " R "},
      {0.7499f, 0.0f, 1.0f, 0.667f, " L-R ", " R "},
      {0.75f, 1.0f, 0.0f, 1.0f, " Stereo ", " OO-O"},
      {0.9f, 1.0f, 0.0f, 1.0f, " Stereo ", " OO-O"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    // Reattached per case, so the effect starts from program 0 each time.
    fresh();
    host.setParameter(57, c.selector);
    EXPECT_EQ(host.getParameter(2), c.monoStereo);
    EXPECT_EQ(host.getParameter(30), c.lr);
    EXPECT_FLOAT_EQ(host.getParameter(57), c.answer);
    EXPECT_EQ(host.parameterDisplay(2), c.display2);
    EXPECT_EQ(host.parameterDisplay(30), c.display30);
    // Set directly, past their own paths: the program keeps what it had (Default: Stereo, both).
    EXPECT_EQ(effect->programValue(0, 2), 1.0f);
    EXPECT_EQ(effect->programValue(0, 30), 0.0f);
  }
}

// The selector's answer follows Mono Stereo and L R set on their own. An L R of 0.3 counts as
// neither L nor R. 0.333 and 0.659 answer L and 0.66 answers R, whatever Mono Stereo is. Otherwise
// Mono Stereo below 0.5 answers 0 and at 0.5 or above answers 1.
TEST_F(EmberlineParameters, SelectorAnswerFollowsMonoStereoAndLrSetOnTheirOwn) {
  struct Case {
    float monoStereo;
    float lr;
    float answer;
  };
  const Case cases[] = {
      {0.4f, 0.3f, 0.0f}, {0.5f, 0.3f, 1.0f}, {1.0f, 0.333f, 0.333f}, {0.0f, 0.659f, 0.333f}, {1.0f, 0.66f, 0.667f},
  };
  for (const Case& c : cases) {
    // Case order matters, since the settings are not reset between cases; each case sets both
    // parameters itself.
    SCOPED_TRACE(testing::Message() << c.monoStereo << " / " << c.lr);
    apply({{2, c.monoStereo}, {30, c.lr}});
    EXPECT_FLOAT_EQ(host.getParameter(57), c.answer);
  }
}

// At sample rates above 100000 the working WEQ flag is forced to 0, while the parameter keeps 1
// and still shows " WEQ ".
TEST_F(EmberlineParameters, WeqIsKeptButForcedOffAboveOneHundredKilohertz) {
  struct Case {
    float rate;
    int weqOn;
  };
  const Case cases[] = {{44100.0f, 1}, {96000.0f, 1}, {100000.0f, 1}, {100001.0f, 0}, {192000.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    fresh();
    host.setSampleRate(c.rate);
    host.setParameter(26, 1.0f);
    EXPECT_EQ(host.getParameter(26), 1.0f);
    EXPECT_EQ(host.parameterDisplay(26), " WEQ ");
    EXPECT_EQ(working().weqOn, c.weqOn);
    EXPECT_EQ(effect->getValueForDisplay(26), static_cast<float>(c.weqOn));
    // The audio-thread engine is read only after applyPendingWork, so these lines check the
    // engine's own copy after pending work has been applied.
    effect->applyPendingWork();
    EXPECT_EQ(effect->engineForAudioThread().working().weqOn, c.weqOn);
    // The working rate doubles while WEQ is on: 44100 gives 88200, while 192000 stays 192000.
    EXPECT_EQ(effect->engineForAudioThread().workingRate(), (c.weqOn + 1) * static_cast<double>(c.rate));
    // A suspend and resume re-derive everything; the forcing must survive that too.
    host.mainsChanged(false);
    host.mainsChanged(true);
    EXPECT_EQ(effect->engineForAudioThread().working().weqOn, c.weqOn);
  }
}

// Parameters 0, 2, 21, 22, 23, 25 and 26 are written into all the program records. The others,
// including the unnamed slot 35, change only the current program. Each program is compared against
// the chunk taken before the change.
TEST_F(EmberlineParameters, GlobalParametersChangeEveryProgram) {
  struct Case {
    VstInt32 index;
    float value;
    bool global;
  };
  const Case cases[] = {
      {0, 0.0f, true},  {2, 0.0f, true},  {21, 0.9f, true},  {22, 1.0f, true},  {23, 0.5f, true},
      {25, 1.0f, true}, {26, 1.0f, true}, {4, 0.9f, false},  {24, 0.0f, false}, {29, 0.0f, false},
      {30, 1.0f, false}, {35, 0.7f, false},
  };
  // A program other than 0 is current, so a write that only went to program 0 would fail.
  constexpr int kCurrent = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    fresh();
    effect->selectProgram(kCurrent);
    const std::vector<std::uint8_t> before = host.getChunk();
    host.setParameter(c.index, c.value);
    const std::vector<std::uint8_t> after = host.getChunk();
    for (int k = 0; k < kPrograms; ++k) {
      const bool changes = c.global || k == kCurrent;
      EXPECT_EQ(chunkValue(after, k, c.index), changes ? c.value : chunkValue(before, k, c.index)) << "program " << k;
    }
    // Selecting another program leaves a global parameter as it was set.
    effect->selectProgram(kCurrent + 1);
    // A program-only value may differ after the switch, so only global ones are checked.
    if (c.global) {
      EXPECT_EQ(host.getParameter(c.index), c.value);
    }
  }
}

// Slot 33 has no name but still keeps a separate value in each program: program 3 reads 0 after
// program 0 was set.
TEST_F(EmberlineParameters, ProgramOnlySlotsLiveInTheCurrentProgram) {
  host.setParameter(33, 0.7f);
  EXPECT_EQ(host.getParameter(33), 0.7f);
  effect->selectProgram(3);
  EXPECT_EQ(host.getParameter(33), 0.0f);
  effect->selectProgram(0);
  EXPECT_EQ(host.getParameter(33), 0.7f);
}

// Each case is index, expected flag word (absent when the call answers false) and maximum step.
// The flag words are compared whole. Meters have three choices, so their maximum is 2, and the
// fine tune has four steps, so its maximum is 3.
TEST_F(EmberlineParameters, SwitchAndStepProperties) {
  struct Case {
    VstInt32 index;
    std::optional<VstInt32> flags;  // nothing: answers false
    VstInt32 maxInteger;
  };
  constexpr VstInt32 kSwitch = 11;
  constexpr VstInt32 kStepped = 10;
  const Case cases[] = {
      {0, kSwitch, 1},       {1, kSwitch, 1},       {2, kSwitch, 1},       {3, kSwitch, 1},
      {22, kSwitch, 1},      {25, kSwitch, 1},      {26, kSwitch, 1},      {27, kSwitch, 1},
      {28, kSwitch, 1},      {29, kSwitch, 1},      {21, kStepped, 2},     {24, kStepped, 3},
      {4, std::nullopt, 0},  {5, std::nullopt, 0},  {23, std::nullopt, 0}, {30, std::nullopt, 0},
      {31, std::nullopt, 0}, {41, std::nullopt, 0}, {42, std::nullopt, 0}, {43, std::nullopt, 0},
      {47, std::nullopt, 0}, {48, std::nullopt, 0}, {57, std::nullopt, 0}, {-1, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    VstParameterProperties properties;
    // The struct is filled with a byte pattern so that a false answer can be shown to leave every
    // byte as it was.
    std::memset(&properties, 0x5A, sizeof properties);
    const VstParameterProperties untouched = properties;
    const bool answered = effect->getParameterProperties(c.index, &properties);
    ASSERT_EQ(answered, c.flags.has_value());
    if (!answered) {
      EXPECT_EQ(std::memcmp(&properties, &untouched, sizeof properties), 0);
      continue;
    }
    EXPECT_EQ(properties.flags, *c.flags);
    EXPECT_EQ(properties.minInteger, 0);
    EXPECT_EQ(properties.maxInteger, c.maxInteger);
    EXPECT_EQ(properties.stepInteger, 1);
    EXPECT_EQ(properties.largeStepInteger, 1);
    // The host's own query must also see an answer for each index the effect answers.
    EXPECT_TRUE(host.parameterProperties(c.index).has_value());
  }
}

TEST_F(EmberlineParameters, ValuesForDisplay) {
  struct Case {
    std::vector<Setting> settings;
    VstInt32 index;
    double value;
  };
  // Switches give 0 or 1 split at 0.5. Gains give dB scaled by fine tune, so drive 0.25 with
  // factor 0.5 gives -12*0.5 = -6. Saturation and release give multipliers: low saturation at 1
  // gives 16*0.25 = 4. The Knob Mode value 48 passes its normalised value through. Meters, meter
  // type, meter scale, unnamed slots and indices out of range give 0.
  const std::vector<Case> cases = {
      {{{0, 0.6f}}, 0, 1.0},
      {{{0, 0.4f}}, 0, 0.0},
      {{{1, 0.7f}}, 1, 1.0},
      {{{2, 0.6f}}, 2, 1.0},
      {{{2, 0.4f}}, 2, 0.0},
      {{{3, 0.2f}}, 3, 0.0},
      {{{26, 1.0f}}, 26, 1.0},
      {{{27, 1.0f}}, 27, 1.0},
      {{{28, 0.6f}}, 28, 1.0},
      {{{29, 0.4f}}, 29, 0.0},
      {{{4, 1.0f}}, 4, 24.0},
      {{{4, 0.25f}, {24, kTwoThirds}}, 4, -6.0},
      {{{5, 0.3f}}, 5, 30.0},
      {{{6, 0.5f}}, 6, 50.0},
      {{{12, 0.25f}}, 12, 25.0},
      {{{7, 1.0f}}, 7, 4.0},
      {{{8, 1.0f}}, 8, 12.0},
      {{{9, 0.0f}, {24, kThird}}, 9, -3.0},
      {{{10, 0.5f}}, 10, 4000.0},
      {{{11, 0.5f}}, 11, 100.0},
      {{{13, 1.0f}}, 13, 12.0},
      {{{14, 0.0f}, {24, 0.0f}}, 14, -12.0 * std::sqrt(0.125)},
      {{{15, 1.0f}}, 15, 4.0},
      {{{16, 0.0f}}, 16, 0.25},
      {{{17, 0.5f}}, 17, 1.0},
      {{{18, 1.0f}}, 18, 16.0},
      {{{19, 0.0f}}, 19, 0.0625},
      {{{20, 0.5f}}, 20, 1.0},
      {{{23, 0.1f}}, 23, 0.0},
      {{{23, 0.05f}}, 23, -1.0},
      {{{24, 0.0f}}, 24, 0.125},
      {{{43, 0.5f}}, 43, 300.0},
      {{{44, 1.0f}}, 44, 1.0},
      {{{45, 1.0f}}, 45, 100.0},
      {{{46, 0.0f}}, 46, 100.0},
      {{{47, 0.5f}}, 47, 6.0},
      {{{48, 0.3f}}, 48, 0.3},
      {{{21, 1.0f}}, 21, 0.0},
      {{{22, 1.0f}}, 22, 0.0},
      {{{25, 1.0f}}, 25, 0.0},
      {{{31, 0.8f}}, 31, 0.0},
      {{}, 42, 0.0},
      {{{57, 0.9f}}, 57, 0.0},
      {{}, 72, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // Reattached per case, so earlier fine tune settings do not scale later gains.
    fresh();
    apply(c.settings);
    EXPECT_NEAR(effect->getValueForDisplay(c.index), c.value, 1e-5 * std::max(1.0, std::fabs(c.value)));
  }
}

// Values outside 0..1, infinities included, are clamped and stored clamped in program 0. A NaN is
// dropped with no effect on value, display or chunk.
TEST_F(EmberlineParameters, NanIsIgnoredAndOtherValuesClamped) {
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    VstInt32 index;
    float value;
    float kept;
  };
  const Case cases[] = {
      {4, 1.5f, 1.0f},  {4, -0.5f, 0.0f},  {4, kInf, 1.0f},   {4, -kInf, 0.0f}, {26, 2.0f, 1.0f},
      {43, 7.0f, 1.0f}, {47, 3.0f, 1.0f},  {47, -1.0f, 0.0f}, {35, 1.5f, 1.0f}, {23, 9.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << " <- " << c.value);
    host.setParameter(c.index, c.value);
    EXPECT_EQ(host.getParameter(c.index), c.kept);
    // Only indices below 42 are compared against the program storage.
    if (c.index < 42) {
      EXPECT_EQ(effect->programValue(0, c.index), c.kept);
    }
  }

  // A selector far above range clamps to 1 and reads back as stereo.
  host.setParameter(57, 5.0f);
  EXPECT_EQ(host.getParameter(57), 1.0f);

  fresh();
  // Non-default values are set first, so a NaN that reset a parameter to its default would show
  // up.
  apply({{4, 0.3f}, {47, 0.5f}, {57, 0.6f}});
  const std::vector<std::uint8_t> chunk = host.getChunk();
  for (const VstInt32 index : {0, 4, 23, 24, 26, 35, 43, 47, 57}) {
    SCOPED_TRACE(index);
    const float before = host.getParameter(index);
    const std::string shown = host.parameterDisplay(index);
    host.setParameter(index, kNan);
    EXPECT_EQ(host.getParameter(index), before);
    EXPECT_EQ(host.parameterDisplay(index), shown);
  }
  // The whole chunk must be byte-identical after the NaN writes.
  EXPECT_EQ(host.getChunk(), chunk);
  EXPECT_FALSE(std::isnan(working().driveGain));
}

// ---- laws ----

struct Law {
  // Each law names the parameter, the fine tune set before it, how to read its working value and
  // the expected value for normalised x and fine tune factor ft.
  const char* name;
  VstInt32 index;
  float fineTune;  // normalised FineTune value set before the parameter
  double (*working)(const WorkingValues&);
  double (*expected)(double x, double ft);
};

// Rounds 3x to the nearest of four steps and returns 0.125^(1 - step/3): steps 0..3 give 0.125,
// 0.25, 0.5 and 1. Example: 0.16 gives 0.98, truncated to step 0; 0.17 gives 1.01, step 1.
double fineTuneOf(float normalised) { return std::pow(0.125, 1.0 - static_cast<int>(3.0 * normalised + 0.5) / 3.0); }

TEST_F(EmberlineParameters, WorkingValuesFollowTheLaws) {
  const Law laws[] = {
      {"drive", 4, 1.0f, [](const WorkingValues& w) { return w.driveGain; },
       [](double x, double ft) { return std::pow(std::pow(256.0, ft), x) / std::pow(16.0, ft); }},
      {"drive FT 0", 4, 0.0f, [](const WorkingValues& w) { return w.driveGain; },
       [](double x, double ft) { return std::pow(std::pow(256.0, ft), x) / std::pow(16.0, ft); }},
      {"drive FT 1/3", 4, kThird, [](const WorkingValues& w) { return w.driveGain; },
       [](double x, double ft) { return std::pow(std::pow(256.0, ft), x) / std::pow(16.0, ft); }},
      {"high shelf", 8, 1.0f, [](const WorkingValues& w) { return w.highShelfGain; },
       [](double x, double ft) { return std::pow(std::pow(16.0, ft), x) / std::pow(4.0, ft); }},
      {"high shelf FT 0", 8, 0.0f, [](const WorkingValues& w) { return w.highShelfGain; },
       [](double x, double ft) { return std::pow(std::pow(16.0, ft), x) / std::pow(4.0, ft); }},
      {"low shelf FT 2/3", 9, kTwoThirds, [](const WorkingValues& w) { return w.lowShelfGain; },
       [](double x, double ft) { return std::pow(std::pow(16.0, ft), x) / std::pow(4.0, ft); }},
      {"ceiling", 13, 1.0f, [](const WorkingValues& w) { return w.ceilingGain; },
       [](double x, double ft) { return std::pow(std::pow(16.0, std::sqrt(ft)), x) / std::pow(4.0, std::sqrt(ft)); }},
      {"ceiling FT 0", 13, 0.0f, [](const WorkingValues& w) { return w.ceilingGain; },
       [](double x, double ft) { return std::pow(std::pow(16.0, std::sqrt(ft)), x) / std::pow(4.0, std::sqrt(ft)); }},
      {"output FT 1/3", 14, kThird, [](const WorkingValues& w) { return w.outputGain; },
       [](double x, double ft) { return std::pow(std::pow(16.0, std::sqrt(ft)), x) / std::pow(4.0, std::sqrt(ft)); }},
      {"output", 14, 1.0f, [](const WorkingValues& w) { return w.outputGain; },
       [](double x, double ft) { return std::pow(std::pow(16.0, std::sqrt(ft)), x) / std::pow(4.0, std::sqrt(ft)); }},
      {"release", 7, 1.0f, [](const WorkingValues& w) { return w.releaseMultiplier; },
       [](double x, double) { return std::pow(16.0, x) * 0.25; }},
      {"low saturation", 15, 1.0f, [](const WorkingValues& w) { return w.saturationGain[0]; },
       [](double x, double) { return std::pow(16.0, x) * 0.25; }},
      {"mid saturation inverse", 16, 1.0f, [](const WorkingValues& w) { return w.saturationInverse[1]; },
       [](double x, double) { return 1.0 / (std::pow(16.0, x) * 0.25); }},
      {"high saturation FT 0", 17, 0.0f, [](const WorkingValues& w) { return w.saturationGain[2]; },
       [](double x, double) { return std::pow(16.0, x) * 0.25; }},
      {"low band release", 18, 1.0f, [](const WorkingValues& w) { return w.bandReleaseMultiplier[0]; },
       [](double x, double) { return std::pow(256.0, x) * 0.0625; }},
      {"mid band release", 19, 1.0f, [](const WorkingValues& w) { return w.bandReleaseMultiplier[1]; },
       [](double x, double) { return std::pow(256.0, x) * 0.0625; }},
      {"high band release", 20, 1.0f, [](const WorkingValues& w) { return w.bandReleaseMultiplier[2]; },
       [](double x, double) { return std::pow(256.0, x) * 0.0625; }},
      {"high-shelf frequency", 10, 1.0f, [](const WorkingValues& w) { return w.highShelfFrequency; },
       [](double x, double) { return 1000.0 * std::pow(16.0, x); }},
      {"low-shelf frequency", 11, 1.0f, [](const WorkingValues& w) { return w.lowShelfFrequency; },
       [](double x, double) { return 12.5 * std::pow(16.0, x); }},
      {"mix", 12, 1.0f, [](const WorkingValues& w) { return w.mix; }, [](double x, double) { return x; }},
      {"speed", 6, 1.0f, [](const WorkingValues& w) { return w.speed; }, [](double x, double) { return x; }},
      {"meter source", 21, 1.0f, [](const WorkingValues& w) { return static_cast<double>(w.meterSource); },
       [](double x, double) { return std::min(2.0, std::trunc(3.0 * x)); }},
      {"VU integration", 43, 1.0f, [](const WorkingValues& w) { return w.vuIntegrationMs; },
       [](double x, double) { return 30.0 * std::pow(100.0, x); }},
      {"VU reference", 44, 1.0f, [](const WorkingValues& w) { return w.vuReference; },
       [](double x, double) { return std::pow(0.06125, 1.0 - x); }},
      {"VU reference inverse", 44, 1.0f, [](const WorkingValues& w) { return w.vuReferenceInverse; },
       [](double x, double) { return 1.0 / std::pow(0.06125, 1.0 - x); }},
      {"PPM integration", 45, 1.0f, [](const WorkingValues& w) { return w.ppmIntegrationMs; },
       [](double x, double) { return std::pow(101.0, x) - 1.0; }},
      {"PPM return", 46, 1.0f, [](const WorkingValues& w) { return w.ppmReturnMs; },
       [](double x, double) { return 100.0 * std::pow(100.0, x); }},
      {"over threshold", 47, 1.0f, [](const WorkingValues& w) { return w.overThreshold; },
       [](double x, double) { return std::trunc(9.0 * x + 0.5) + 1.0; }},
  };
  // Points include 0 and 1, so both ends of every law are checked.
  const float points[] = {0.0f, 0.2f, 0.5f, 0.77f, 1.0f};
  for (const Law& law : laws) {
    fresh();
    // The fine tune goes in first, and the law's parameter then moves through the points in order
    // on the same instance.
    host.setParameter(24, law.fineTune);
    for (const float x : points) {
      SCOPED_TRACE(testing::Message() << law.name << " at " << x);
      host.setParameter(law.index, x);
      // x is passed as the float the host sent, so the expected value uses the same number the
      // effect received. For the over threshold at 0.77: 6.93+0.5 truncates to 7, giving 8.
      const double expected = law.expected(x, fineTuneOf(law.fineTune));
      // Quantised values pass through a float; everything else is computed in double.
      EXPECT_NEAR(law.working(working()), expected, 1e-6 * std::max(1.0, std::fabs(expected)));
    }
  }
}

TEST_F(EmberlineParameters, FineTuneFactorHasFourSteps) {
  struct Case {
    float x;
    double factor;
  };
  const Case cases[] = {{0.0f, 0.125}, {0.16f, 0.125}, {0.17f, 0.25}, {kThird, 0.25},
                        {0.5f, 0.5},   {kTwoThirds, 0.5}, {0.84f, 1.0}, {1.0f, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    host.setParameter(24, c.x);
    expectClose(working().fineTune, c.factor);
    EXPECT_FLOAT_EQ(effect->getValueForDisplay(24), static_cast<float>(c.factor));
  }
}

// The ratio is the PPM integration time over the return time. double{0.3f} widens the float the
// host sent, not the decimal 0.3.
TEST_F(EmberlineParameters, PpmRatioFollowsBothTimes) {
  apply({{45, 0.3f}, {46, 0.8f}});
  expectClose(working().ppmRatio,
              (std::pow(101.0, double{0.3f}) - 1.0) / (100.0 * std::pow(100.0, double{0.8f})));
}

// Level at which the compressor's static curve reaches x, written out from the curve definitions.
double kneeLevel(double x, int mode, double k) {
  if (x >= 1.0) return x;
  if (mode == 0) return k == 0.0 ? x : ((1.0 + k) - std::sqrt((1.0 + k) * (1.0 + k) - 4.0 * k * x)) / (2.0 * k);
  const double u = 1.4 * std::pow(30.0, 1.0 - std::pow(k, 0.125));
  const double s = 1.0 - std::sqrt(1.0 - x);
  return (u - 1.0) * s / (u - s);
}

TEST_F(EmberlineParameters, KneeAndCeilingSetTheMakeupGain) {
  struct Case {
    float knee;
    float ceiling;
    float drive;
  };
  const Case cases[] = {
      {0.0f, 0.5f, 0.5f}, {0.2f, 0.75f, 0.7f}, {0.625f, 0.75f, 0.3f}, {0.9f, 0.25f, 0.6f}, {0.25f, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "knee " << c.knee << " ceiling " << c.ceiling << " drive " << c.drive);
    apply({{5, c.knee}, {13, c.ceiling}, {4, c.drive}});
    // Mode and amount repeat the knee law tested above, at 0.25.
    const int mode = c.knee < 0.25f ? 0 : 1;
    const double k = mode == 0 ? 4.0 * c.knee : (c.knee - 0.25) / 0.75;
    // The expected gains use the fine tune factor 1 form, so the case relies on the fine tune as
    // fresh() leaves it.
    const double ceilingGain = std::pow(16.0, double{c.ceiling}) / 4.0;
    const double driveGain = std::pow(256.0, double{c.drive}) / 16.0;
    // The expected value is rounded through a float, matching the EXPECT_FLOAT_EQ on
    // kneeAtCeiling.
    const auto atCeiling = static_cast<float>(kneeLevel(1.0 / ceilingGain, mode, k));

    // The curve is evaluated at 1e-6 times the ceiling level and divided by 1e-6.
    const double b = 1e-6 * atCeiling;
    double curve = 0.0;
    if (mode == 0) {
      curve = ((1.0 - k) * b + k * (2.0 * b - b * b)) / 1e-6;
    } else {
      const double u = 1.4 * std::pow(30.0, 1.0 - std::pow(k, 0.125));
      const double bs = u * b / (b + u - 1.0);
      curve = (2.0 * bs - bs * bs) / 1e-6;
    }
    const WorkingValues w = working();
    EXPECT_FLOAT_EQ(w.kneeAtCeiling, atCeiling);
    // The makeup gain is that curve value times the drive and ceiling gains, compared with a
    // relative tolerance.
    EXPECT_NEAR(w.makeupGain, curve * driveGain * ceilingGain, 1e-5 * curve * driveGain * ceilingGain);
    EXPECT_NEAR(effect->makeupGain(), w.makeupGain, 1e-5 * w.makeupGain);
    // Levels 1.0 and 1.5 check that the transfer passes levels at or above 1 through unchanged.
    for (const float level : {0.1f, 0.5f, 0.99f, 1.0f, 1.5f})
      EXPECT_NEAR(effect->kneeTransfer(level), kneeLevel(level, mode, k), 1e-6) << "level " << level;
  }
}

}  // namespace
