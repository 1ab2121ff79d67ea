// Latency and look-ahead by sample rate, suspend and resume, speaker arrangements and the per-user
// meter preferences.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "editions/emberlet/laws.h"
#include "tests/emberlet/rig.h"

namespace {

using namespace emberlet;
using emberlettest::Rig;

// Latency is 63 samples below 50000 Hz, 127 from 50000 up to 100000, and 255 from 100000. The ms
// figure is samples / rate * 1000, e.g. 63 / 44100 * 1000 = 1.428571. Both 8000 and 300000 are out
// of range and use 44100.
TEST(EmberletLatency, ByRateBand) {
  struct Row {
    double rate;
    int samples;
    double ms;
  };
  const std::vector<Row> rows = {{44100.0, 63, 1.428571},
                                 {48000.0, 63, 1.3125},
                                 {49999.0, 63, 1.260025},
                                 {50000.0, 127, 2.54},
                                 {96000.0, 127, 1.322917},
                                 {100000.0, 255, 2.55},
                                 {192000.0, 255, 1.328125},
                                 {22050.0, 63, 2.857143},
                                 // Out of range at resume: counted as 44,100.
                                 {300000.0, 63, 1.428571},
                                 {8000.0, 63, 1.428571}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rate);
    Rig rig(row.rate);
    EXPECT_EQ(rig.host.effect()->initialDelay, row.samples);
    EXPECT_EQ(rig.effect->latencyInSamples(), static_cast<float>(row.samples));
    EXPECT_NEAR(rig.effect->latencyInMs(), row.ms, 1e-4);
    // The ring mask equals the latency, so the ring holds 64, 128 or 256 samples and positions
    // wrap with a bitwise AND.
    EXPECT_EQ(rig.effect->engineForAudioThread().ringMask(), row.samples);
  }
}

// The look-ahead must fit the ring at every rate, and the read position trails the write position by
// exactly attackLength + 1.
TEST(EmberletLatency, LookAheadFitsTheRing) {
  struct Row {
    double rate;
    int speed1Samples;
  };
  // Attack length at full speed grows with the rate even where the ring doubles, e.g. 59 at 49999
  // and 60 at 50001, while the mask goes from 63 to 127.
  const std::vector<Row> rows = {{22050.0, 26},  {44100.0, 52},   {49999.0, 59},  {50001.0, 60},
                                 {99999.0, 119}, {100001.0, 120}, {192000.0, 230}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rate);
    Rig rig(row.rate);
    for (const float speed : {0.0f, 0.37f, 1.0f}) {
      rig.set(kSpeed, speed);
      // Takes up the speed change before the engine's state is read.
      rig.effect->applyPendingWork();
      const Engine& engine = rig.effect->engineForAudioThread();
      const int attack = engine.timeConstants().attackLength;
      EXPECT_GE(attack, 1);
      EXPECT_LE(attack, engine.ringMask() - 1);
      // The AND wraps a negative difference into the ring. For example, with write 10, attack 52
      // and mask 63, (10 - 53) & 63 = 21.
      EXPECT_EQ(engine.readPosition(), (engine.writePosition() - attack - 1) & engine.ringMask());
      if (speed == 1.0f) {
        EXPECT_EQ(attack, row.speed1Samples);
      }
    }
  }
  // Limits of the free function: an extreme argument still gives 62, one below mask 63, and the
  // result never drops below 1.
  EXPECT_EQ(attackLength(1.0, 1e7, 63), 62);
  EXPECT_EQ(attackLength(0.0, 1.0, 63), 1);
}

// A host may set a new rate while the effect runs, without a suspend and a resume of its own: the
// effect takes it at once, so the latency it reports, the look-ahead and the audio follow together.
TEST(EmberletLatency, RateSetWithoutResume) {
  Rig rig(44100.0);
  // The rate is set with no suspend first. Latency, look-ahead and the audio path must all move to
  // the 192000 band at once.
  rig.host.setSampleRate(192000.0f);
  EXPECT_EQ(rig.host.effect()->initialDelay, 255);
  EXPECT_EQ(rig.effect->latencyInSamples(), 255.0f);
  rig.set(kSpeed, 1.0f);
  emberlettest::Stereo in = emberlettest::silence(400);
  in.left[0] = in.right[0] = 0.5;
  // The impulse leaves after exactly the new 255 samples, with attack 230, the full-speed value
  // for 192000.
  EXPECT_EQ(emberlettest::loudestAt(rig.run(in).left), 255u);
  EXPECT_EQ(rig.effect->engineForAudioThread().timeConstants().attackLength, 230);
  EXPECT_FALSE(rig.effect->isSuspended());

  // A later suspend and resume must keep the same band and attack length.
  rig.host.mainsChanged(false);
  rig.host.mainsChanged(true);
  EXPECT_EQ(rig.host.effect()->initialDelay, 255);
  EXPECT_EQ(rig.effect->engineForAudioThread().timeConstants().attackLength, 230);
  EXPECT_EQ(emberlettest::loudestAt(rig.run(in).left), 255u);
}

TEST(EmberletLife, SuspendAndResume) {
  Rig rig;
  EXPECT_FALSE(rig.effect->isSuspended());
  rig.host.mainsChanged(false);
  EXPECT_TRUE(rig.effect->isSuspended());
  // The needles rest at "no reduction" for GainRed, at 0 for the others.
  EXPECT_EQ(rig.level(0), 1.0f);
  // Meters 0 is Pre, so the next suspend rests both needles at 0.
  rig.set(kMeters, 0.0f);
  rig.host.mainsChanged(false);
  EXPECT_EQ(rig.level(0), 0.0f);
  EXPECT_EQ(rig.level(1), 0.0f);
  rig.host.mainsChanged(true);
  EXPECT_FALSE(rig.effect->isSuspended());
  const Engine& engine = rig.effect->engineForAudioThread();
  // Resume restarts the write position at 63, the latency of this band, and both envelopes at
  // 0.0001, compared exactly.
  EXPECT_EQ(engine.writePosition(), 63);
  EXPECT_EQ(engine.envelope(0), 0.0001);
  EXPECT_EQ(engine.envelope(1), 0.0001);
}

TEST(EmberletLife, EffectStartsSuspendedWithProgramZero) {
  // A temporary settings root keeps the preference files of this test apart from all others.
  testsupport::TempSettingsRoot settings;
  vsthost::Host host;
  emberlet::Emberlet* effect = nullptr;
  ASSERT_TRUE(host.attach([&](audioMasterCallback cb) {
    effect = new emberlet::Emberlet(cb);
    return effect->getAeffect();
  }));
  // Right after construction the effect is suspended and shows program 0 with Process on.
  EXPECT_TRUE(effect->isSuspended());
  EXPECT_EQ(host.programName(), "Default");
  EXPECT_EQ(host.parameterDisplay(kProcess), "On");
  host.close();
}

// The channel counts offered to the effect, whether it must accept them, and which sides must read
// as stereo afterwards.
struct Arrangement {
  VstInt32 inputs;
  VstInt32 outputs;
  bool accepted;
  bool stereoIn;
  bool stereoOut;
};

TEST(EmberletSpeakers, ArrangementsByChannelCount) {
  Rig rig;
  // The effect accepts only 1/1, 2/2 and 1/2. Each rejected row leaves both sides stereo, whatever
  // came before, and the 1/1 rows between them show that acceptance sets the flags again.
  const std::vector<Arrangement> rows = {
      {1, 1, true, false, false}, {2, 2, true, true, true},  {1, 2, true, false, true}, {2, 1, false, true, true},
      {1, 1, true, false, false}, {0, 2, false, true, true}, {1, 2, true, false, true}, {8, 8, false, true, true},
      {1, 1, true, false, false}, {2, 6, false, true, true}};
  for (const Arrangement& row : rows) {
    SCOPED_TRACE(testing::Message() << row.inputs << " in, " << row.outputs << " out");
    VstSpeakerArrangement input{};
    VstSpeakerArrangement output{};
    input.numChannels = row.inputs;
    output.numChannels = row.outputs;
    // The input arrangement travels in the value argument and the output in the pointer.
    EXPECT_EQ(rig.host.dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&input), &output),
              row.accepted ? 1 : 0);
    EXPECT_EQ(rig.effect->inputIsStereo(), row.stereoIn);
    EXPECT_EQ(rig.effect->outputIsStereo(), row.stereoOut);
  }
}

TEST(EmberletSpeakers, MissingArrangementsAnswerFalse) {
  Rig rig;
  VstSpeakerArrangement mono{};
  mono.numChannels = 1;
  for (const bool inputMissing : {true, false}) {
    SCOPED_TRACE(inputMissing ? "input missing" : "output missing");
    // A valid mono pair first, so the following stereo reading must come from the failed call.
    ASSERT_TRUE(rig.effect->setSpeakerArrangement(&mono, &mono));
    EXPECT_FALSE(rig.effect->setSpeakerArrangement(inputMissing ? nullptr : &mono, inputMissing ? &mono : nullptr));
    EXPECT_TRUE(rig.effect->inputIsStereo());
    EXPECT_TRUE(rig.effect->outputIsStereo());
  }
  // With both arrangements null, the host-level call answers 0.
  EXPECT_EQ(rig.host.dispatch(effSetSpeakerArrangement, 0, 0, nullptr), 0);
}

// ---- per-user preferences ----

std::optional<std::vector<std::uint8_t>> storedBytes(const testsupport::TempSettingsRoot& root, const char* name) {
  // Each preference is one file under the Emberline20 key; nullopt when the file does not exist.
  std::ifstream file(root.key("Emberline20") / name, std::ios::binary);
  if (!file) return std::nullopt;
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
}

std::optional<float> storedFloat(const testsupport::TempSettingsRoot& root, const char* name) {
  const auto bytes = storedBytes(root, name);
  // Only a file of exactly four bytes counts as a float, read in the machine's own byte order.
  if (!bytes || bytes->size() != 4) return std::nullopt;
  float value;
  std::memcpy(&value, bytes->data(), sizeof value);
  return value;
}

void store(const testsupport::TempSettingsRoot& root, const char* name, const std::vector<std::uint8_t>& bytes) {
  // The key directory may not exist yet, so it is created before writing.
  std::filesystem::create_directories(root.key("Emberline20"));
  std::ofstream(root.key("Emberline20") / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> floatBytes(float value) {
  std::vector<std::uint8_t> bytes(4);
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

// Builds one effect in its own host, lets the test look at it, and destroys it.
template <typename Look>
void withEffect(Look look) {
  vsthost::Host host;
  emberlet::Emberlet* effect = nullptr;
  ASSERT_TRUE(host.attach([&](audioMasterCallback cb) {
    effect = new emberlet::Emberlet(cb);
    return effect->getAeffect();
  }));
  // The host is closed after the look, so preference files written at destruction can be checked
  // once this returns.
  look(host, *effect);
  host.close();
}

TEST(EmberletPreferences, DefaultsWhenNothingIsStored) {
  testsupport::TempSettingsRoot root;
  withEffect([](vsthost::Host& host, Emberlet&) {
    struct Row {
      int index;
      float value;
      const char* display;
    };
    // Indices 23 to 28 with no stored files: the normalised default and its display text for each,
    // e.g. overcounter 2/9 shows 3.0.
    for (const Row& row : std::vector<Row>{{23, 0.5f, "300.0"},
                                           {24, 0.41f, "-14.3"},
                                           {25, 0.5f, "9.050"},
                                           {26, 0.5f, "1000.000"},
                                           {27, 2.0f / 9.0f, "3.0"},
                                           {28, 1.0f, " Linear "}}) {
      EXPECT_FLOAT_EQ(host.getParameter(row.index), row.value) << row.index;
      EXPECT_EQ(host.parameterDisplay(row.index), row.display) << row.index;
    }
  });
}

TEST(EmberletPreferences, ReadAtConstructionWrittenAtDestruction) {
  testsupport::TempSettingsRoot root;
  store(root, "overcounter", floatBytes(5.0f / 9.0f));
  store(root, "knobmode", floatBytes(0.0f));
  // Three bytes and an out-of-range 1.5 are both rejected; those two preferences fall back to 0.5.
  store(root, "vuintegration", {1, 2, 3});     // not one float
  store(root, "ppmreturn", floatBytes(1.5f));  // not normalised
  withEffect([](vsthost::Host& host, Emberlet& effect) {
    // A stored 5/9 for overcounter displays as 6, and a stored knob mode of 0 shows Circular.
    EXPECT_EQ(effect.getValueForDisplay(kOverIndic), 6.0f);
    EXPECT_EQ(host.parameterDisplay(kKnobMode), " Circular ");
    EXPECT_EQ(host.getParameter(kVuIntegr), 0.5f);
    EXPECT_EQ(host.getParameter(kPpmReturn), 0.5f);
    // New values are set during the effect's life; they must be the ones on disk after
    // destruction.
    host.setParameter(kOverIndic, 0.2f);
    host.setParameter(kVuRefer, 0.75f);
    host.setParameter(kKnobMode, 1.0f);
  });
  // Five values, each one float; the knob mode is read but never written by this edition.
  struct Row {
    const char* name;
    float value;
  };
  // The two rejected files are rewritten with the 0.5 default. Knob mode stays at its stored 0
  // even though 1.0 was set.
  for (const Row& row : std::vector<Row>{{"vuintegration", 0.5f},
                                         {"vureference", 0.75f},
                                         {"ppmintegration", 0.5f},
                                         {"ppmreturn", 0.5f},
                                         {"overcounter", 2.0f / 9.0f}})
    EXPECT_EQ(storedFloat(root, row.name), std::optional<float>(row.value)) << row.name;
  EXPECT_EQ(storedFloat(root, "knobmode"), std::optional<float>(0.0f));
}

TEST(EmberletPreferences, NeverChangedStillWritten) {
  testsupport::TempSettingsRoot root;
  // The effect is built and destroyed with nothing changed.
  withEffect([](vsthost::Host&, Emberlet&) {});
  // All five preferences are written anyway, while no knobmode file is created.
  for (const char* name : {"vuintegration", "vureference", "ppmintegration", "ppmreturn", "overcounter"})
    EXPECT_TRUE(storedFloat(root, name).has_value()) << name;
  EXPECT_FALSE(storedBytes(root, "knobmode").has_value());
}

}  // namespace
