// The audio path measured from outside through the host's process calls: the kernel choice, the delay
// of every kernel in every rate band, channel routing, the shelving front end and the meters.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "editions/emberlet/engine.h"
#include "tests/emberlet/rig.h"

namespace {

using namespace emberlet;
using emberlettest::Rig;
using emberlettest::Stereo;

// Sample rate given to the sine generator and to the rigs built with their own HostAnswers.
constexpr double kRate = 44100.0;

// Builds n samples per channel, each channel holding one steady value, as the meter tests need for
// a level to settle on.
Stereo constant(std::size_t n, double left, double right) {
  return {std::vector<double>(n, left), std::vector<double>(n, right)};
}

// A xorshift generator, so a given seed always yields the same samples and two rigs can be fed
// identical input and compared exactly.
std::vector<double> noise(std::size_t n, double amplitude, std::uint64_t seed) {
  std::vector<double> x(n);
  // Scrambling the seed and adding 1 means seed 0 does not start from a zero state, which the
  // xorshift steps would keep at zero forever.
  std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
  for (double& v : x) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    // The low 11 bits are dropped before scaling, and subtracting 1 centres the values around zero
    // before amplitude sets their size.
    v = amplitude * (static_cast<double>(state >> 11) / 4503599627370496.0 - 1.0);
  }
  return x;
}

// chooseKernel by table: processOn 0 gives Bypass whatever else is set; otherwise a mono input or
// stereoMono at 0.5 or below gives Mono; above 0.5 (0.51 here) the link flag picks linked or
// unlinked.
TEST(EmberletKernels, Choice) {
  struct Row {
    int processOn;
    double stereoMono;
    int linked;
    bool stereoInput;
    Kernel kernel;
  };
  const std::vector<Row> rows = {
      {0, 1.0, 1, true, Kernel::Bypass},         {0, 0.0, 0, false, Kernel::Bypass},
      {1, 0.5, 1, true, Kernel::Mono},           {1, 0.0, 0, true, Kernel::Mono},
      {1, 1.0, 1, false, Kernel::Mono},          {1, 0.51, 1, true, Kernel::StereoLinked},
      {1, 1.0, 0, true, Kernel::StereoUnlinked},
  };
  for (const Row& row : rows) {
    WorkingValues w;
    w.processOn = row.processOn;
    w.stereoMono = row.stereoMono;
    w.linked = row.linked;
    // The streamed fields name the failing row, since the loop has no SCOPED_TRACE.
    EXPECT_EQ(chooseKernel(w, row.stereoInput), row.kernel)
        << row.processOn << " " << row.stereoMono << " " << row.linked << " " << row.stereoInput;
  }
}

// One set of the three normalised host parameters that together decide the kernel.
struct KernelSetting {
  const char* name;
  float process;
  float stereoMono;
  float link;
};
// Each row reaches a different kernel through chooseKernel's rules: process 0 bypasses, stereoMono
// 0 forces mono, and link picks between the two stereo kernels.
constexpr KernelSetting kKernels[] = {
    {"bypass", 0.0f, 1.0f, 1.0f},
    {"mono", 1.0f, 0.0f, 1.0f},
    {"linked", 1.0f, 1.0f, 1.0f},
    {"unlinked", 1.0f, 1.0f, 0.0f},
};

// The same three sets in the same order on every rig, so two rigs given one setting run the same
// kernel.
void choose(Rig& rig, const KernelSetting& k) {
  rig.set(kProcess, k.process);
  rig.set(kStereoMono, k.stereoMono);
  rig.set(kLink, k.link);
}

// Every kernel delays by exactly the latency, so switching kernels never moves the signal in time.
TEST(EmberletKernels, ImpulseLeavesAfterTheLatency) {
  // Latency per rate band: 63, 127 and 255 samples, the same values the latency test in
  // lifecycle_test checks.
  struct Band {
    double rate;
    std::size_t latency;
  };
  for (const Band band : {Band{44100.0, 63}, Band{96000.0, 127}, Band{192000.0, 255}}) {
    for (const KernelSetting& k : kKernels) {
      SCOPED_TRACE(testing::Message() << k.name << " at " << band.rate);
      Rig rig(band.rate);
      choose(rig, k);
      // 300 samples of silence beyond the latency leave room for the impulse to come out; a single
      // 0.5 sample sits at index 0 on both channels.
      Stereo in = emberlettest::silence(band.latency + 300);
      in.left[0] = in.right[0] = 0.5;
      const Stereo out = rig.run(in);
      for (const std::vector<double>* channel : {&out.left, &out.right}) {
        // The loudest output sample must land exactly at the latency, and every sample before it
        // must be exactly zero, so no kernel lets anything through early.
        EXPECT_EQ(emberlettest::loudestAt(*channel), band.latency);
        EXPECT_EQ(emberlettest::peak(std::vector<double>(channel->begin(), channel->begin() + band.latency)), 0.0);
        // Bypass passes it unchanged; the compressor's front end takes off what the 15 Hz high-pass does.
        EXPECT_NEAR((*channel)[band.latency], 0.5, k.process == 0.0f ? 1e-15 : 0.002);
      }
    }
  }
}

// Pieces are cut at 64 samples whatever the host's blocks are, and parameters apply between pieces.
TEST(EmberletKernels, OutputDoesNotDependOnTheHostsBlocks) {
  // Different noise on each side, so the stereo kernels see distinct channels.
  const Stereo in{noise(3000, 0.8, 1), noise(3000, 0.6, 2)};
  for (const KernelSetting& k : kKernels) {
    SCOPED_TRACE(k.name);
    Rig whole;
    Rig split;
    choose(whole, k);
    choose(split, k);
    // Blocks of 37 divide neither 64 nor 3000, so the 64-sample pieces straddle host blocks; the
    // outputs must be bit-identical, with no tolerance.
    const Stereo a = whole.run(in, 3000);
    const Stereo b = split.run(in, 37);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
  }
}

TEST(EmberletKernels, LinkedDetectorPullsBothChannels) {
  // A loud left tone and a quiet right one at different frequencies. The right channel's output is
  // the thing measured.
  const std::vector<double> loud = emberlettest::sine(8000, 200.0, 0.9, kRate);
  const std::vector<double> quiet = emberlettest::sine(8000, 300.0, 0.05, kRate);
  for (const float link : {1.0f, 0.0f}) {
    SCOPED_TRACE(link);
    Rig together;
    Rig alone;
    for (Rig* rig : {&together, &alone}) {
      rig->set(kLink, link);
      // Full drive makes the loud channel compress hard, so any pull it has on the right is large.
      rig->set(kDrive, 1.0f);
    }
    const Stereo mixed = together.run({loud, quiet});
    // The reference hears the same quiet right channel with a silent left.
    const Stereo single = alone.run({std::vector<double>(8000), quiet});
    // When linked, the loud left must cut the right's peak to below half of what it reaches alone;
    // when unlinked, the right must match exactly.
    if (link == 1.0f)
      EXPECT_LT(emberlettest::peak(mixed.right, 4000), 0.5 * emberlettest::peak(single.right, 4000));
    else
      EXPECT_EQ(mixed.right, single.right);
  }
}

TEST(EmberletKernels, MonoRunsOnTheAverageOfAStereoInput) {
  // Two independent noises at different amplitudes; their sample-wise mean is what the mono kernel
  // is expected to process.
  const std::vector<double> a = noise(4000, 0.7, 3);
  const std::vector<double> b = noise(4000, 0.3, 4);
  std::vector<double> average(4000);
  for (std::size_t i = 0; i < average.size(); ++i) average[i] = (a[i] + b[i]) * 0.5;
  Rig stereo;
  Rig same;
  // stereoMono 0 selects the mono kernel on both rigs.
  stereo.set(kStereoMono, 0.0f);
  same.set(kStereoMono, 0.0f);
  const Stereo out = stereo.run({a, b});
  // The average fed to both sides is the reference for the mono result. The stereo-fed rig must
  // give identical left and right, and match this within 1e-12.
  const Stereo reference = same.run({average, average});
  EXPECT_EQ(out.left, out.right);
  EXPECT_LT(emberlettest::largestDifference(out.left, reference.left), 1e-12);
  // Keeps the test from passing on an output that is silent.
  EXPECT_GT(emberlettest::peak(out.left), 0.05);
}

// A second input the host does not connect is not listened to: the mono kernel runs on input 1 alone.
TEST(EmberletKernels, UnconnectedSecondInput) {
  vsthost::HostAnswers answers;
  // The host answers the pin question from this list; with these answers the second input counts
  // as unconnected, as the test's premise says.
  answers.inputPins = {0, 1};
  const std::vector<double> a = noise(3000, 0.7, 5);
  Rig rig(kRate, answers);
  Rig silentRight(kRate, answers);
  // Here the right channel carries noise of its own. If the kernel listened to it, the output
  // could not equal the reference that has a silent right.
  const Stereo out = rig.run({a, noise(3000, 0.7, 6)});
  const Stereo reference = silentRight.run({a, std::vector<double>(3000)});
  EXPECT_EQ(out.left, out.right);
  EXPECT_EQ(out.left, reference.left);
}

// With output 2 unconnected both channels go to output 1, and the right one is what remains there.
TEST(EmberletKernels, SharedOutputKeepsTheRightChannel) {
  vsthost::HostAnswers answers;
  // The same kind of answer for outputs: output 2 counts as unconnected.
  answers.outputPins = {0, 1};
  const Stereo in{noise(2000, 0.7, 7), noise(2000, 0.4, 8)};
  Rig shared(kRate, answers);
  Rig normal;
  // Link is off, so the right output depends only on the right input and can be compared with a
  // normal rig's right channel.
  for (Rig* rig : {&shared, &normal}) rig->set(kLink, 0.0f);
  const Stereo out = shared.run(in);
  EXPECT_EQ(out.left, normal.run(in).right);
  // Nothing reaches the right output buffer, so it keeps the 7.0 it was filled with.
  EXPECT_EQ(out.right, std::vector<double>(2000, 7.0));
}

TEST(EmberletKernels, MissingBuffersProcessNothing) {
  Rig rig;
  std::vector<float> in(64, 0.5f);
  // The 7.0 fill makes any write by the effect show.
  std::vector<float> out(64, 7.0f);
  float* channel = in.data();
  float* target = out.data();
  float* none = nullptr;
  struct Row {
    const char* what;
    float** inputs;
    float** outputs;
  };
  float* goodIn[2] = {channel, channel};
  float* goodOut[2] = {target, target};
  float* nullFirstIn[2] = {none, channel};
  float* nullFirstOut[2] = {none, target};
  // Each row must leave the output untouched. One buffer is reused for all rows, so a stray write
  // would also fail every later row.
  for (const Row& row : std::vector<Row>{{"no inputs", nullptr, goodOut},
                                         {"no outputs", goodIn, nullptr},
                                         {"first input missing", nullFirstIn, goodOut},
                                         {"first output missing", goodIn, nullFirstOut}}) {
    SCOPED_TRACE(row.what);
    // Called directly rather than through run, so the raw pointer arrays reach the effect
    // unchanged.
    rig.effect->processReplacing(row.inputs, row.outputs, 64);
    EXPECT_EQ(out, std::vector<float>(64, 7.0f));
  }
  // A missing second channel falls back to the first.
  float* nullSecondIn[2] = {channel, none};
  float* nullSecondOut[2] = {target, none};
  rig.effect->processReplacing(nullSecondIn, nullSecondOut, 64);
  // With only the second pointers null, processing does run, and it must overwrite the 7.0 fill.
  EXPECT_NE(out, std::vector<float>(64, 7.0f));
}

TEST(EmberletKernels, PinsAreAskedOncePerCall) {
  Rig rig;
  // Clearing the log keeps the pin questions asked during setup out of the count.
  rig.host.callbacks().clearLog();
  // 1000 samples in one call span many 64-sample pieces, yet the pin question must be asked only
  // once per direction.
  rig.run(constant(1000, 0.1, 0.1), 1000);
  std::size_t inputQuestions = 0;
  std::size_t outputQuestions = 0;
  for (const vsthost::HostCall& call : rig.host.callbacks().calls()) {
    if (call.opcode != audioMasterPinConnected) continue;
    EXPECT_EQ(call.index, 1);
    // Value 0 marks the input question, any other value the output question; both must ask about
    // index 1.
    ++(call.value == 0 ? inputQuestions : outputQuestions);
  }
  EXPECT_EQ(inputQuestions, 1u);
  EXPECT_EQ(outputQuestions, 1u);
}

// The shelves shape both what is heard and what the detector hears. A small signal passes the
// compressor at unit gain, so the output shows the front end alone.
TEST(EmberletKernels, ShelvesBoostTheirBands) {
  struct Row {
    int index;
    double hz;
    double lowest;  // ratio of the boosted to the flat amplitude
    double highest;
  };
  // Full boost is a gain of 4 on the band beyond the shelf; the Q 0.5 sections overshoot it a little.
  for (const Row& row : std::vector<Row>{{kLowAdjust, 25.0, 3.0, 4.5},
                                         {kLowAdjust, 2000.0, 0.97, 1.05},
                                         {kHighAdjust, 19000.0, 3.0, 4.5},
                                         {kHighAdjust, 200.0, 0.97, 1.05}}) {
    SCOPED_TRACE(testing::Message() << row.index << " at " << row.hz);
    // At amplitude 0.01 the compressor stays at unit gain, as the note above relies on; 30000
    // samples give the filters time to settle.
    const std::vector<double> tone = emberlettest::sine(30000, row.hz, 0.01, kRate);
    Rig boosted;
    Rig flat;
    // Only the boosted rig moves the shelf to full, so the ratio of peaks isolates that shelf's
    // gain.
    boosted.set(row.index, 1.0f);
    const double ratio = emberlettest::peak(boosted.run({tone, tone}).left, 20000) /
                         emberlettest::peak(flat.run({tone, tone}).left, 20000);
    EXPECT_GT(ratio, row.lowest);
    EXPECT_LT(ratio, row.highest);
  }
}

// ---- meters ----

constexpr float kPre = 0.0f, kGainRed = 0.5f, kPost = 1.0f;

// An over flag rises only after the set count of samples at magnitude 1 or more (exactly 1 counts,
// negatives too). Only the open editor lets it rise, and Post ignores overs at the input.
TEST(EmberletMeters, OverFlags) {
  struct Row {
    const char* what;
    std::vector<double> left;
    std::vector<double> right;
    float meters;
    float overIndic;  // 2/9: three samples, 0.5: six
    bool editorOpen;
    float flagLeft;
    float flagRight;
  };
  const std::vector<Row> rows = {
      {"two overs", {1, 1, 0.5, 0}, {0, 0, 0, 0}, kPre, 2.0f / 9.0f, true, 0, 0},
      {"three overs", {1, 1, 1, 0}, {0, 0, 0, 0}, kPre, 2.0f / 9.0f, true, 1, 0},
      {"negative overs, right", {0, 0, 0, 0}, {-1, -1.5, -1, 0}, kPre, 2.0f / 9.0f, true, 0, 1},
      {"editor closed", {1, 1, 1, 1}, {1, 1, 1, 1}, kPre, 2.0f / 9.0f, false, 0, 0},
      {"five of six", {1, 1, 1, 1, 1, 0}, {0}, kPre, 0.5f, true, 0, 0},
      {"six of six", {1, 1, 1, 1, 1, 1}, {0}, kPre, 0.5f, true, 1, 0},
      {"input overs do not count for Post", {1, 1, 1, 1}, {0}, kPost, 2.0f / 9.0f, true, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Rig rig;
    // In bypass the input reaches the meters unchanged.
    rig.set(kProcess, 0.0f);
    rig.set(kMeters, row.meters);
    rig.set(kOverIndic, row.overIndic);
    if (row.editorOpen) rig.openEditor();
    // 16 silent samples with the row's leading values copied over. Rows whose right side is {0}
    // leave that channel silent.
    Stereo in = emberlettest::silence(16);
    std::copy(row.left.begin(), row.left.end(), in.left.begin());
    std::copy(row.right.begin(), row.right.end(), in.right.begin());
    rig.run(in);
    // Checked after a single run of 16 samples, so the flag must rise within that call.
    EXPECT_EQ(rig.overFlag(0), row.flagLeft);
    EXPECT_EQ(rig.overFlag(1), row.flagRight);
  }
}

// The compressed output can exceed full scale only through the output gain, and Post counts it.
TEST(EmberletMeters, PostCountsTheOutput) {
  Rig rig;
  rig.set(kMeters, kPost);
  // Full output gain lifts a steady 0.4 on the left above full scale, so Post must flag the left
  // and not the silent right.
  rig.set(kOutput, 1.0f);
  rig.openEditor();
  rig.run(constant(2000, 0.4, 0.0));
  EXPECT_EQ(rig.overFlag(0), 1.0f);
  EXPECT_EQ(rig.overFlag(1), 0.0f);
  // Even a 3.0 input comes out no higher than 4.0, which bounds what compression plus output gain
  // can produce.
  EXPECT_LE(emberlettest::peak(rig.run(constant(2000, 3.0, 3.0)).left), 4.0);
}

TEST(EmberletMeters, NeedlesSettle) {
  struct Row {
    const char* what;
    float process;
    float stereoMono;
    float meters;
    float scale;  // MeterScale: VU below 0.5
    float drive;
    double hz;  // 0: a constant
    double left;
    double right;
    double expectLeft;
    double expectRight;
    double tolerance;
  };
  // The VU reading per unit of steady input with the VU reference at full (kVuRefer 1.0 below).
  // The rows expect the reading to scale with level, e.g. 0.5 in gives 0.5 times this.
  constexpr double kVuAtFullReference = 1.4142136 * 1.096;
  const std::vector<Row> rows = {
      {"VU Pre", 0.0f, 1.0f, kPre, 0.0f, 0.5f, 0.0, 0.5, 0.2, 0.5 * kVuAtFullReference, 0.2 * kVuAtFullReference,
       0.005},
      {"mono Pre shows the average on both", 1.0f, 0.0f, kPre, 0.0f, 0.5f, 0.0, 0.5, 0.1, 0.3 * kVuAtFullReference,
       0.3 * kVuAtFullReference, 0.005},
      {"VU GainRed in bypass", 0.0f, 1.0f, kGainRed, 0.0f, 0.5f, 0.0, 0.5, 0.5, 1.0, 1.0, 0.005},
      {"PPM GainRed in bypass", 0.0f, 1.0f, kGainRed, 1.0f, 0.5f, 0.0, 0.5, 0.5, 1.0, 1.0, 0.005},
      // Drive 16: the gain is about 1 / 0.9 against a makeup of 16.
      {"PPM GainRed compressing", 1.0f, 1.0f, kGainRed, 1.0f, 1.0f, 200.0, 0.9, 0.9, 0.07, 0.07, 0.03},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Rig rig;
    // VU reference at full, to match kVuAtFullReference.
    rig.set(kVuRefer, 1.0f);
    rig.set(kProcess, row.process);
    rig.set(kStereoMono, row.stereoMono);
    rig.set(kMeterScale, row.scale);
    rig.set(kDrive, row.drive);
    // Start the needles from 0, away from where they rest for GainRed.
    rig.set(kMeters, kPre);
    // A suspend while Pre is chosen rests the needles at 0. The row's meter mode is chosen only
    // afterwards, so GainRed rows are seen settling from 0 instead of from their rest at 1.
    rig.host.mainsChanged(false);
    rig.host.mainsChanged(true);
    rig.set(kMeters, row.meters);
    ASSERT_EQ(rig.level(0), 0.0f);
    rig.openEditor();
    // Three seconds at 44100 Hz, long enough for every needle to settle within its tolerance.
    constexpr std::size_t kThreeSeconds = 3 * 44100;
    rig.run(row.hz == 0.0 ? constant(kThreeSeconds, row.left, row.right)
                          : Stereo{emberlettest::sine(kThreeSeconds, row.hz, row.left, kRate),
                                   emberlettest::sine(kThreeSeconds, row.hz, row.right, kRate)});
    EXPECT_NEAR(rig.level(0), row.expectLeft, row.tolerance);
    EXPECT_NEAR(rig.level(1), row.expectRight, row.tolerance);
  }
}

TEST(EmberletMeters, ClosedEditorMovesNothing) {
  Rig rig;
  rig.set(kMeters, kPre);
  rig.host.mainsChanged(false);
  rig.host.mainsChanged(true);
  // A full-scale input for 5000 samples must move neither needle nor the over count while no
  // editor is open.
  rig.run(constant(5000, 1.0, 1.0));
  EXPECT_EQ(rig.level(0), 0.0f);
  EXPECT_EQ(rig.level(1), 0.0f);
  EXPECT_EQ(rig.effect->engineForAudioThread().overCount(0), 0.0f);
}

}  // namespace
