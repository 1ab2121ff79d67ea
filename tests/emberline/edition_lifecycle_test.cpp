// The first edition over its life: who it says it is, the latency and ring lengths it takes from the
// sample rate, and the meter preferences it shares with the full edition.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "tests/emberline/edition_instance.h"

namespace {

using editiontest::Instance;
using editiontest::WithEditor;

// Each test gets its own settings root, so the preference files the tests read and write live
// under a directory the test owns.
class EditionLifecycle : public ::testing::Test {
 protected:
  // Preference files sit at root, then the edition's word, then the name.
  std::filesystem::path preferenceFile(const char* key, const char* name) const {
    return settingsRoot.path() / key / name;
  }
  // Returns nothing when the file is missing or is not exactly four bytes; otherwise returns the
  // raw float in native byte order.
  std::optional<float> storedPreference(const char* name) const {
    std::ifstream in(preferenceFile("Emberline20", name), std::ios::binary);
    if (!in) return std::nullopt;
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    if (bytes.size() != sizeof(float)) return std::nullopt;
    float value;
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
  }
  // Creates the directory if needed and replaces any earlier file with the four raw bytes that
  // `storedPreference` reads back.
  void storePreference(const char* name, float value) const {
    const std::filesystem::path file = preferenceFile("Emberline20", name);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&value), sizeof value);
  }

  testsupport::TempSettingsRoot settingsRoot;
};

TEST_F(EditionLifecycle, Identity) {
  Instance instance(WithEditor::Yes);
  vsthost::Host& host = instance.host;
  const AEffect& record = *host.effect();
  // The four-character form and the literal must agree, pinning the ID's byte order.
  EXPECT_EQ(record.uniqueID, fourCharCode('V', 'q', 'E', 'l'));
  EXPECT_EQ(record.uniqueID, 0x5671456C);
  EXPECT_EQ(record.numParams, 48);
  // The host is told of one program even though the chunk carries thirty records.
  EXPECT_EQ(record.numPrograms, 1);
  EXPECT_EQ(record.numInputs, 2);
  EXPECT_EQ(record.numOutputs, 2);
  // 127 samples is the lowest rate band's latency in the table below.
  EXPECT_EQ(record.initialDelay, 127);
  // Each flag is checked on its own, so a failure names the missing flag.
  for (const VstInt32 flag : {effFlagsCanReplacing, effFlagsCanDoubleReplacing, effFlagsProgramChunks, effFlagsHasEditor})
    EXPECT_NE(record.flags & flag, 0) << "flag " << flag;
  EXPECT_EQ(host.effectName(), "VOQ Emberline");
  EXPECT_EQ(host.productString(), "VOQ Emberline - analog saturation & compression emulator");
  EXPECT_FALSE(host.vendorString().empty());
  EXPECT_EQ(host.vendorVersion(), 2510);
  EXPECT_EQ(host.category(), 4);
  // Names are answered for the thirty stored programs despite `numPrograms` being 1, and index 30
  // answers nothing.
  EXPECT_EQ(host.programNameIndexed(7), std::optional<std::string>("Mix Finalize 1"));
  EXPECT_FALSE(host.programNameIndexed(30).has_value());
  EXPECT_TRUE(host.textViolations().empty());
}

TEST_F(EditionLifecycle, LatencyAndRingLengthsFollowTheRateBand) {
  struct Case {
    float rate;
    int latency;
    int delayRing;
    int peakWindow;
  };
  // Three bands: below 50000 Hz the figures are 127, 128 and 64; from 50000 up to 99999 they are
  // 255, 256 and 128; from 100000 they are 511, 512 and 256. Latency is one less than the ring
  // length, and the peak window is half of it.
  const Case cases[] = {
      {22050.0f, 127, 128, 64},   {44100.0f, 127, 128, 64},   {48000.0f, 127, 128, 64},
      {49999.0f, 127, 128, 64},   {50000.0f, 255, 256, 128},  {88200.0f, 255, 256, 128},
      {96000.0f, 255, 256, 128},  {99999.0f, 255, 256, 128},  {100000.0f, 511, 512, 256},
      {176400.0f, 511, 512, 256}, {192000.0f, 511, 512, 256},
  };
  // One instance serves every rate. Each case resumes after setting its rate and suspends at the
  // end, so the next rate is always set while suspended.
  Instance instance;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    instance.host.setSampleRate(c.rate);
    instance.host.mainsChanged(true);
    EXPECT_EQ(instance.host.effect()->initialDelay, c.latency);
    EXPECT_EQ(instance.effect->latencyInSamples(), static_cast<float>(c.latency));
    // Computed in double and then cast to float; for example 127 samples at 48000 Hz is about
    // 2.646 ms.
    EXPECT_FLOAT_EQ(instance.effect->latencyInMs(), static_cast<float>(c.latency * 1000.0 / c.rate));
    EXPECT_EQ(instance.effect->delayRingLength(), static_cast<float>(c.delayRing));
    EXPECT_EQ(instance.effect->peakWindowLength(), static_cast<float>(c.peakWindow));
    EXPECT_EQ(instance.effect->engineForAudioThread().workingRate(), c.rate);
    instance.host.mainsChanged(false);
  }
}

// A preference row holds the host index, the file name under the settings word, and the value used
// when no file exists.
struct Preference {
  VstInt32 index;
  const char* name;
  float fallback;
};
const Preference kPreferences[] = {
    {49, "vuintegration", 0.5f}, {50, "vureference", 0.41f},     {51, "ppmintegration", 0.5f},
    {52, "ppmreturn", 0.5f},     {53, "overcounter", 2.0f / 9.0f}, {54, "knobmode", 1.0f},
};

// The fresh settings root holds no files, so every index must answer its fallback.
TEST_F(EditionLifecycle, FirstRunUsesTheDefaultPreferences) {
  Instance instance;
  for (const Preference& p : kPreferences) EXPECT_EQ(instance.host.getParameter(p.index), p.fallback) << p.name;
}

TEST_F(EditionLifecycle, PreferencesAreReadAndWrittenUnderTheFullEditionsWord) {
  // 5/9 differs from every fallback, so reading it back proves the file was used.
  for (const Preference& p : kPreferences) storePreference(p.name, 5.0f / 9.0f);
  {
    // The instance lives only inside this block, so the files are read back after it is gone,
    // whether it writes them on set or on destruction.
    Instance instance;
    for (const Preference& p : kPreferences)
      EXPECT_FLOAT_EQ(instance.host.getParameter(p.index), 5.0f / 9.0f) << p.name;
    for (const Preference& p : kPreferences) instance.host.setParameter(p.index, 1.0f / 9.0f);
  }
  for (const Preference& p : kPreferences) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(storedPreference(p.name), std::optional<float>(1.0f / 9.0f));
    // Nothing may appear under Emberline10, the word this edition uses for its own default preset.
    EXPECT_FALSE(std::filesystem::exists(preferenceFile("Emberline10", p.name)));
  }
  // A second instance must pick up the values the first one wrote.
  Instance next;
  for (const Preference& p : kPreferences) EXPECT_FLOAT_EQ(next.host.getParameter(p.index), 1.0f / 9.0f) << p.name;
}

}  // namespace
