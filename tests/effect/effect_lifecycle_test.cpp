// The full edition as a host meets it over its life: identity, the host calls of construction, the
// factory programs it starts with, suspend and resume, the sample rate and the latency it reports,
// and the per-user meter preferences it reads when built and writes when destroyed.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editions/emberline2/emberline2.h"
#include "platform/vsthost/vst_host.h"
#include "tests/support/temp_settings.h"

namespace {

// Forty-two parameters per program; the record reports this count and each chunk record stores
// this many floats.
constexpr int kParams = 42;
constexpr int kPrograms = 30;
// The chunk opens with four 32-bit words before the program records begin.
constexpr std::size_t kHeaderBytes = 32;
// Each record is a 24-byte zero-padded name followed by 42 four-byte floats, 24 + 168 = 192 bytes,
// so thirty programs give 32 + 30 * 192 = 5792 bytes.
constexpr std::size_t kRecordBytes = 24 + 4 * kParams;

// Reads the 32-bit word at byte 4 * word in native byte order; memcpy avoids an unaligned or
// type-punned load, and word 1, for example, is bytes 4 to 7.
std::uint32_t chunkWord(const std::vector<std::uint8_t>& chunk, int word) {
  std::uint32_t value = 0;
  std::memcpy(&value, chunk.data() + 4 * word, sizeof value);
  return value;
}

// Finds a value at header + record start + name field + 4 * index; program 1, value 4 sits at 32 +
// 192 + 24 + 16 = 264.
float chunkValue(const std::vector<std::uint8_t>& chunk, int program, int index) {
  float value = 0.0f;
  std::memcpy(&value, chunk.data() + kHeaderBytes + program * kRecordBytes + 24 + 4 * index, sizeof value);
  return value;
}

// The four native-order bytes of a float, the form a stored preference file is compared against
// and planted as in these tests.
std::vector<std::uint8_t> floatBytes(float value) {
  std::vector<std::uint8_t> bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

// One effect in its own host, built in process the way the library's entry builds it.
class Instance {
 public:
  // attach hands the factory the host callback; the effect is built with it and its AEffect record
  // returned, as the library entry would. A failed attach is reported with the host's error but
  // does not stop the test.
  explicit Instance(vsthost::HostAnswers answers = {}) : host(std::move(answers)) {
    const bool attached = host.attach([this](audioMasterCallback cb) {
      effect = new emberline2::Emberline(cb);
      return effect->getAeffect();
    });
    EXPECT_TRUE(attached) << host.error();
  }

  vsthost::Host host;
  // Owned by the host's record: effClose deletes it, so the Instance must not delete it itself,
  // and it stays null if attach never calls the factory.
  emberline2::Emberline* effect = nullptr;  // the record's object; effClose deletes it
};

class EmberlineLifecycle : public ::testing::Test {
 protected:
  // Each test starts from a freshly built instance, which reads its preferences from the temporary
  // settings root constructed just before.
  void SetUp() override { instance.emplace(); }

  vsthost::Host& host() { return instance->host; }
  emberline2::Emberline& effect() { return *instance->effect; }

  // Each preference lives in its own file, named after the preference, under an "Emberline20"
  // folder of the settings root.
  std::filesystem::path preferenceFile(const char* name) const { return settingsRoot.path() / "Emberline20" / name; }

  // Gives nullopt when the file cannot be opened, as before any instance has been destroyed; an
  // existing empty file gives an empty vector instead.
  std::optional<std::vector<std::uint8_t>> storedPreference(const char* name) const {
    std::ifstream in(preferenceFile(name), std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

  // Truncates, so a shorter value fully replaces a longer one left by an earlier case.
  void storePreference(const char* name, const std::vector<std::uint8_t>& bytes) const {
    std::filesystem::create_directories(preferenceFile(name).parent_path());
    std::ofstream out(preferenceFile(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // Destroys the current instance, which writes the preferences, and builds the next one.
  void nextInstance() {
    // The old instance's destructor writes the preferences before the next constructor reads them,
    // which is what carries a value from one instance to the next.
    instance.reset();
    instance.emplace();
  }

  // Declared before the instance so it outlives it: the instance is destroyed first and can still
  // write its preferences into this root.
  testsupport::TempSettingsRoot settingsRoot;
  std::optional<Instance> instance;
};

TEST_F(EmberlineLifecycle, IdentityThroughTheHost) {
  const AEffect& record = *host().effect();
  EXPECT_EQ(host().effectName(), "VOQ Emberline2");
  EXPECT_EQ(host().productString(), "VOQ Emberline2 - analog saturation & compression emulator");
  EXPECT_FALSE(host().vendorString().empty());
  EXPECT_EQ(host().vendorVersion(), 2510);
  EXPECT_EQ(host().category(), 4);
  EXPECT_EQ(record.uniqueID, 0x4B525A54);  // 'KRZT', first character most significant
  EXPECT_EQ(record.numInputs, 2);
  EXPECT_EQ(record.numOutputs, 2);
  EXPECT_EQ(record.numPrograms, 1);
  EXPECT_EQ(record.numParams, kParams);
  // Each of the three flags must be set on its own, not just any of them.
  for (const VstInt32 flag : {effFlagsCanReplacing, effFlagsCanDoubleReplacing, effFlagsProgramChunks})
    EXPECT_NE(record.flags & flag, 0) << "flag " << flag;
  EXPECT_EQ(record.flags & effFlagsHasEditor, 0);  // built without an editor here
  // The effect accepts both 32- and 64-bit processing.
  EXPECT_TRUE(host().setProcessPrecision(kVstProcessPrecision32));
  EXPECT_TRUE(host().setProcessPrecision(kVstProcessPrecision64));
  EXPECT_TRUE(host().textViolations().empty());
}

TEST_F(EmberlineLifecycle, PinProperties) {
  using PinQuery = bool (emberline2::Emberline::*)(VstInt32, VstPinProperties*);
  struct Case {
    PinQuery query;
    VstInt32 pin;
    const char* label;  // null: no such pin
    VstInt32 flags;
  };
  const Case cases[] = {
      {&emberline2::Emberline::getInputProperties, 0, "My 1 In", kVstPinIsActive | kVstPinIsStereo},
      {&emberline2::Emberline::getInputProperties, 1, "My 2 In", kVstPinIsActive},
      {&emberline2::Emberline::getInputProperties, 2, nullptr, 0},
      {&emberline2::Emberline::getInputProperties, -1, nullptr, 0},
      {&emberline2::Emberline::getOutputProperties, 0, "My 1 Out", kVstPinIsActive | kVstPinIsStereo},
      {&emberline2::Emberline::getOutputProperties, 1, "My 2 Out", kVstPinIsActive},
      {&emberline2::Emberline::getOutputProperties, 2, nullptr, 0},
  };
  for (const Case& c : cases) {
    // cases[0] holds the input query, so comparing against it labels each row input or output.
    SCOPED_TRACE(testing::Message() << (c.query == cases[0].query ? "input " : "output ") << c.pin);
    VstPinProperties properties;
    // Filling with 0x5A lets the test see whether a query wrote anything; an unanswered pin must
    // leave every byte as it was.
    std::memset(&properties, 0x5A, sizeof properties);
    const VstPinProperties untouched = properties;
    const bool answered = (effect().*c.query)(c.pin, &properties);
    // A pin is answered exactly when the table gives it a label, so pin 2 and pin -1 must both be
    // refused.
    ASSERT_EQ(answered, c.label != nullptr);
    if (!answered) {
      EXPECT_EQ(std::memcmp(&properties, &untouched, sizeof properties), 0);
      continue;
    }
    EXPECT_STREQ(properties.label, c.label);
    EXPECT_EQ(properties.flags, c.flags);
  }
  // The same through the dispatcher.
  EXPECT_EQ(host().inputProperties(0).value().flags, 3);
  EXPECT_EQ(host().outputProperties(1).value().flags, 1);
  EXPECT_FALSE(host().inputProperties(2).has_value());
  EXPECT_FALSE(host().outputProperties(2).has_value());
}

TEST_F(EmberlineLifecycle, ConstructionCallsTheHostInOrder) {
  using Call = std::pair<VstInt32, VstInt32>;  // opcode, index
  // Each latency-then-block pair in the expected list is one read of the host's settings.
  const Call latency{audioMasterGetOutputLatency, 0};
  const Call block{audioMasterGetBlockSize, 0};
  const std::vector<Call> expected = {
      latency, block,                                             // the constructor reads the host's settings
      latency, block, latency, block,                             // suspend, and the resume it runs
      latency, block,                                             // resume
      {audioMasterUpdateDisplay, 0}, {audioMasterBeginEdit, 0}, {audioMasterEndEdit, 0},  // program 0
      latency, block, latency, block,                             // suspend
      latency, block,                                             // resume
      latency, block, latency, block,                             // suspend: left suspended
  };
  std::vector<Call> seen;
  for (const vsthost::HostCall& call : host().callbacks().calls()) {
    seen.emplace_back(call.opcode, call.index);
    // Every call must arrive while the entry is still building the effect, so all of them belong
    // to construction.
    EXPECT_TRUE(call.beforeEntryReturned) << "opcode " << call.opcode;
  }
  EXPECT_EQ(seen, expected);
}

TEST_F(EmberlineLifecycle, ConstructionTakesTheHostsLatencyAndBlockSize) {
  vsthost::HostAnswers answers;
  answers.outputLatency = 77;
  answers.blockSize = 300;
  // A second effect in its own host, built with the non-default answers.
  Instance other(answers);
  EXPECT_EQ(other.effect->getHostOutputLatency(), 77);
  EXPECT_EQ(other.effect->getBlockSize(), 300);

  // Both are asked again on every resume.
  other.host.callbacks().answers().outputLatency = 12;
  other.host.callbacks().answers().blockSize = 64;
  other.host.mainsChanged(true);
  EXPECT_EQ(other.effect->getHostOutputLatency(), 12);
  EXPECT_EQ(other.effect->getBlockSize(), 64);
}

TEST_F(EmberlineLifecycle, ConstructionLeavesProgramZeroAppliedAndTheEffectSuspended) {
  EXPECT_TRUE(effect().isSuspended());
  EXPECT_EQ(effect().getCurrentProgramIndex(), 0);
  EXPECT_EQ(host().programName(), "Default");
  EXPECT_EQ(host().getParameter(4), 0.5f);  // Drive
  EXPECT_EQ(host().getParameter(5), 0.0f);  // Knee
  EXPECT_EQ(host().getParameter(6), 1.0f);  // Speed
  EXPECT_EQ(host().getParameter(24), 1.0f);  // FineTune
  // Every one of the 42 values, not just the four spot checks, must equal factory program 0.
  for (int i = 0; i < kParams; ++i)
    EXPECT_EQ(host().getParameter(i), emberline2::kFactoryPrograms[0].values[i]) << "parameter " << i;
  // Parameter 24 at 1.0 reaches the working values as a fineTune of 1.0.
  EXPECT_EQ(effect().currentWorkingValues().fineTune, 1.0);
}

TEST_F(EmberlineLifecycle, MainsChangedSuspendsAndResumes) {
  host().mainsChanged(true);
  EXPECT_FALSE(effect().isSuspended());
  host().mainsChanged(false);
  EXPECT_TRUE(effect().isSuspended());
  // A second suspend keeps the effect suspended rather than toggling it.
  host().mainsChanged(false);
  EXPECT_TRUE(effect().isSuspended());
  // A new rate is taken with a suspend and a resume, so the effect runs afterwards.
  host().setSampleRate(48000.0f);
  EXPECT_FALSE(effect().isSuspended());
}

TEST_F(EmberlineLifecycle, FactoryProgramNames) {
  const char* const names[kPrograms] = {
      "Default",              "Mastering First Aid",   "Mix First Aid 1",        "Mix First Aid 2",
      "Mix First Aid 3",      "Mix First Aid 4",       "Mix Extra Pressure",     "Mix Finalize 1",
      "Mix Finalize 2",       "Mix Finalize 3",        "Mix liteDriven Tape",    "Mix semiDriven Tape",
      "Mix heavyDriven Tape", "MultiBandLimiter Slow", "MultiBandLimiter Fast",  "MultiBandCompLim Light",
      "MultiBandCompLim Med", "MultiBandCompLim Heavy", "Guitar Track",          "Clean Guitar Track",
      "HeavyRythmGuitar Trk", "Lead Guitar 1 Track",   "Lead Guitar 2 Track",    "Vintage Guitar Trk",
      "Bass Line Track",      "Funky Bass Drum Trk",   "Snare Drum Track",       "Track Tape Slow",
      "Track Tape Normal",    "Track Tape Fast",
  };
  const std::vector<std::uint8_t> chunk = host().getChunk();
  // Thirty 192-byte records after the 32-byte header.
  ASSERT_EQ(chunk.size(), kHeaderBytes + kPrograms * kRecordBytes);
  for (int k = 0; k < kPrograms; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(host().programNameIndexed(k), std::optional<std::string>(names[k]));
    EXPECT_STREQ(emberline2::kFactoryPrograms[k].name, names[k]);
    // Zero-padded to 24 bytes in the record.
    std::array<char, 24> stored{};
    std::memcpy(stored.data(), chunk.data() + kHeaderBytes + k * kRecordBytes, stored.size());
    std::array<char, 24> padded{};
    // Copies only the characters, leaving the rest zero; the longest name, "MultiBandCompLim
    // Heavy", is 22 characters, so every name fits with its terminator.
    std::memcpy(padded.data(), names[k], std::strlen(names[k]));
    EXPECT_EQ(stored, padded);
  }
  // Indices one past the end and below zero give no name at all.
  EXPECT_FALSE(host().programNameIndexed(kPrograms).has_value());
  EXPECT_FALSE(host().programNameIndexed(-1).has_value());
}

TEST_F(EmberlineLifecycle, ChunkCarriesExactlyTheFactoryValues) {
  const std::vector<std::uint8_t> chunk = host().getChunk();
  // 32 + 30 * 192 bytes.
  ASSERT_EQ(chunk.size(), 5792u);
  EXPECT_EQ(chunkWord(chunk, 0), 0x01000000u);
  // Word 1 repeats the record's unique ID, and word 2 gives the program count.
  EXPECT_EQ(chunkWord(chunk, 1), 0x4B525A54u);
  EXPECT_EQ(chunkWord(chunk, 2), static_cast<std::uint32_t>(kPrograms));
  EXPECT_EQ(chunkWord(chunk, 3), 0u);
  for (int k = 0; k < kPrograms; ++k)
    for (int i = 0; i < kParams; ++i)
      EXPECT_EQ(chunkValue(chunk, k, i), emberline2::kFactoryPrograms[k].values[i]) << "program " << k << " value " << i;
}

TEST_F(EmberlineLifecycle, FactoryValuesTypedByHand) {
  // Parameters 0 to 21 of a few programs, typed apart from the data table so a slip in either shows.
  struct Row {
    int program;
    std::array<float, 22> values;
  };
  const Row rows[] = {
      {0, {1, 0, 1, 1, 0.5f, 0, 1, 0.5f, 0.5f, 0.5f, 1, 0.5f, 1, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
      {1, {1, 1, 1, 1, 0.535f, 0, 1, 0.5f, 0.54f, 0.55f, 1, 0.57f, 1, 0.5f, 0.4984f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f,
           0.5f}},
      {10, {1, 1, 1, 1, 0.5f, 0.15f, 0, 0, 0.485f, 0.54f, 1, 0.4f, 1, 0.5f, 0.4984f, 0.5f, 0.5f, 0.5f, 0.75f, 0.5f,
            0.25f, 0.5f}},
      {18, {1, 0, 1, 0, 0.8f, 0.75f, 0.472f, 0.35f, 0.75f, 0.5f, 0.3f, 0.5f, 1, 0.3f, 0.4984f, 0.5f, 0.5f, 0.5f, 0.5f,
            0.5f, 0.5f, 0.5f}},
      {23, {1, 0, 1, 0, 0.75f, 0.125f, 0.145f, 0.35f, 0.25f, 0.75f, 0.75f, 0.85f, 1, 0.375f, 0.4984f, 0.5f, 0.5f, 0.5f,
            0.5f, 0.5f, 0.5f, 0.5f}},
      {25, {1, 0, 1, 0, 0.72f, 0.082f, 0.682f, 0.82f, 0.5f, 0.665f, 0.5f, 0.5f, 1, 0.28f, 0.4984f, 0.5f, 0.5f, 0.5f,
            0.5f, 0.5f, 0.5f, 0.5f}},
      {28, {1, 0, 1, 1, 0.5f, 0.25f, 0.5f, 0.5f, 0.42f, 0.42f, 0.9f, 0.15f, 1, 0.5f, 0.4984f, 0.5f, 0.5f, 0.5f, 0.5f,
            0.5f, 0.5f, 0.5f}},
      {29, {1, 0, 1, 0, 0.5f, 0.25f, 0.75f, 0.5f, 0.45f, 0.42f, 1, 0.2f, 1, 0.5f, 0.4984f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f,
            0.5f, 0.5f}},
  };
  const std::vector<std::uint8_t> chunk = host().getChunk();
  for (const Row& row : rows)
    for (int i = 0; i < 22; ++i)
      EXPECT_EQ(chunkValue(chunk, row.program, i), row.values[i]) << "program " << row.program << " value " << i;

  // What holds for every program.
  for (int k = 0; k < kPrograms; ++k) {
    SCOPED_TRACE(k);
    // Values 22 to 41 are 0 in every program except 24 and 29, which are 1.
    for (int i = 22; i < kParams; ++i) EXPECT_EQ(chunkValue(chunk, k, i), i == 24 || i == 29 ? 1.0f : 0.0f) << i;
    EXPECT_EQ(chunkValue(chunk, k, 0), 1.0f);
    EXPECT_EQ(chunkValue(chunk, k, 2), 1.0f);
    EXPECT_EQ(chunkValue(chunk, k, 12), 1.0f);
    EXPECT_EQ(chunkValue(chunk, k, 21), 0.5f);
    // Value 14 is 0.5 only in Default and 0.4984 in every other program.
    EXPECT_EQ(chunkValue(chunk, k, 14), k == 0 ? 0.5f : 0.4984f);
    // Value 1 is on for programs 1 to 17, the mastering, mix and multiband ones, and off
    // elsewhere.
    EXPECT_EQ(chunkValue(chunk, k, 1), k >= 1 && k <= 17 ? 1.0f : 0.0f);
    EXPECT_EQ(chunkValue(chunk, k, 3), k <= 17 || k == 28 ? 1.0f : 0.0f);
    // Programs 7 to 12 are the three Mix Finalize and three Mix Tape programs, the only ones with
    // 0.75 and 0.25 at values 18 and 20.
    const bool finalize = k >= 7 && k <= 12;
    EXPECT_EQ(chunkValue(chunk, k, 18), finalize ? 0.75f : 0.5f);
    EXPECT_EQ(chunkValue(chunk, k, 19), 0.5f);
    EXPECT_EQ(chunkValue(chunk, k, 20), finalize ? 0.25f : 0.5f);
  }
}

TEST_F(EmberlineLifecycle, LatencyFollowsTheRateBand) {
  // Infinite rates lie beyond the range's ends like any other; a rate that is not a number counts as
  // 44,100.
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float rate;
    int samples;
    int ring;
    int window;
    double workingRate;
  };
  // Rates below 50000 give a 512 ring and 639 samples, rates up to 99999 give a 1024 ring and 1151
  // samples, and higher rates give a 2048 ring and 2175 samples, 127 above the ring in each band.
  // The working rate is held within 22050 to 192000.
  const Case cases[] = {
      {44100.0f, 639, 512, 256, 44100.0},      {49999.0f, 639, 512, 256, 49999.0},
      {50000.0f, 1151, 1024, 512, 50000.0},    {96000.0f, 1151, 1024, 512, 96000.0},
      {99999.0f, 1151, 1024, 512, 99999.0},    {100000.0f, 2175, 2048, 1024, 100000.0},
      {192000.0f, 2175, 2048, 1024, 192000.0}, {10000.0f, 639, 512, 256, 22050.0},
      {384000.0f, 2175, 2048, 1024, 192000.0}, {kInfinity, 2175, 2048, 1024, 192000.0},
      {-kInfinity, 639, 512, 256, 22050.0},    {kNaN, 639, 512, 256, 44100.0},
  };
  EXPECT_EQ(host().effect()->initialDelay, 639);
  // At the default 44100 rate the oversampler itself reports 126 samples.
  EXPECT_EQ(effect().engineForAudioThread().oversampler(0).getLatency(), 126);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    host().setSampleRate(c.rate);
    EXPECT_EQ(effect().latencyInSamples(), static_cast<float>(c.samples));
    EXPECT_EQ(host().effect()->initialDelay, c.samples);
    EXPECT_EQ(effect().delayRingLength(), static_cast<float>(c.ring));
    EXPECT_EQ(effect().peakWindowLength(), static_cast<float>(c.window));
    EXPECT_EQ(effect().engineForAudioThread().getHostRate(), c.workingRate);
    EXPECT_EQ(effect().engineForAudioThread().workingRate(), c.workingRate);
    // The millisecond figure is checked only where the given rate is finite and within 20000 to
    // 200000.
    if (c.rate >= 20000.0f && c.rate <= 200000.0f) {
      EXPECT_NEAR(effect().latencyInMs(), c.samples * 1000.0 / c.rate, 1e-4);
    }
  }
  host().setSampleRate(44100.0f);
  // 639 * 1000 / 44100 is about 14.4898 ms.
  EXPECT_NEAR(effect().latencyInMs(), 14.49, 0.005);
}

// ---- per-user meter preferences ----

struct Preference {
  const char* name;
  VstInt32 index;
  float fallback;
};
// These indices lie above the 42 parameters the record reports, yet getParameter and setParameter
// reach them.
constexpr Preference kPreferences[] = {
    {"vuintegration", 43, 0.5f}, {"vureference", 44, 0.41f},       {"ppmintegration", 45, 0.5f},
    {"ppmreturn", 46, 0.5f},     {"overcounter", 47, 2.0f / 9.0f}, {"knobmode", 48, 1.0f},
};

TEST_F(EmberlineLifecycle, FirstRunUsesTheDefaultPreferences) {
  const effect::WorkingValues w = effect().currentWorkingValues();
  // The VU integration time is 30 * 100^v ms, so the fallback 0.5 gives 30 * 10 = 300 ms.
  EXPECT_NEAR(w.vuIntegrationMs, 300.0, 1e-9);
  EXPECT_NEAR(w.vuReference, std::pow(0.06125, 0.59), 1e-7);
  EXPECT_NEAR(w.vuReferenceInverse, 1.0 / std::pow(0.06125, 0.59), 1e-6);
  EXPECT_NEAR(w.ppmIntegrationMs, 9.05, 0.001);
  EXPECT_NEAR(w.ppmReturnMs, 1000.0, 1e-9);
  // The over threshold is one above the stored value's count of ninths, so 2/9 gives 3.
  EXPECT_NEAR(w.overThreshold, 3.0, 1e-6);
  EXPECT_GE(w.knobMode, 0.5);  // linear
  EXPECT_EQ(host().parameterDisplay(48), " Linear ");
  for (const Preference& p : kPreferences) EXPECT_FLOAT_EQ(host().getParameter(p.index), p.fallback) << p.name;
  // The VU smoothers were designed for the integration time that was read.
  EXPECT_NEAR(effect().engineForAudioThread().vuSmoother(0).frequency(), 700.0 / 300.0, 1e-9);
  EXPECT_NEAR(effect().engineForAudioThread().vuSmoother(1).frequency(), 700.0 / 300.0, 1e-9);
}

TEST_F(EmberlineLifecycle, DestructionWritesAllSixEvenUnchanged) {
  // No instance has been destroyed yet, so no file exists at first.
  for (const Preference& p : kPreferences) EXPECT_FALSE(storedPreference(p.name).has_value()) << p.name;
  instance.reset();
  // All six files are written on destruction, even though no value changed.
  for (const Preference& p : kPreferences) EXPECT_EQ(storedPreference(p.name), floatBytes(p.fallback)) << p.name;
}

TEST_F(EmberlineLifecycle, OverIndicatorStoresItsNinthAndTheNextInstanceStartsFromIt) {
  // 0.5 * 9 = 4.5 is stored as 5/9, which gives a threshold of 5 + 1 = 6.
  host().setParameter(47, 0.5f);
  nextInstance();
  EXPECT_EQ(storedPreference("overcounter"), floatBytes(5.0f / 9.0f));
  EXPECT_FLOAT_EQ(host().getParameter(47), 5.0f / 9.0f);
  EXPECT_NEAR(effect().currentWorkingValues().overThreshold, 6.0, 1e-5);
}

TEST_F(EmberlineLifecycle, StoredPreferencesAreReadBack) {
  struct Case {
    VstInt32 index;
    float value;
    float kept;
  };
  const Case cases[] = {{43, 0.25f, 0.25f}, {44, 0.75f, 0.75f}, {45, 0.1f, 0.1f},
                        {46, 0.9f, 0.9f},   {47, 0.8f, 7.0f / 9.0f}, {48, 0.0f, 0.0f}};
  for (const Case& c : cases) host().setParameter(c.index, c.value);
  nextInstance();
  for (const Case& c : cases) EXPECT_FLOAT_EQ(host().getParameter(c.index), c.kept) << c.index;
  // The stored 0.25 gives 30 * 100^0.25, about 94.9 ms, so the smoother runs at about 7.38.
  EXPECT_NEAR(effect().engineForAudioThread().vuSmoother(0).frequency(), 700.0 / (30.0 * std::pow(100.0, 0.25)), 1e-9);
  // Knob mode 0 reads back as circular, where the fallback 1.0 showed linear.
  EXPECT_EQ(host().parameterDisplay(48), " Circular ");
}

TEST_F(EmberlineLifecycle, TheInstanceDestroyedLastWins) {
  // Both instances read and write the same preference files.
  Instance second;
  host().setParameter(47, 0.5f);
  second.host.setParameter(47, 1.0f);
  // Closing the second host destroys its effect, which writes 1.0 as 9/9 first.
  second.host.close();
  // The first instance then writes 5/9 over it, so the next instance starts from a threshold of 6.
  nextInstance();  // destroys the first, which wrote last
  EXPECT_NEAR(effect().currentWorkingValues().overThreshold, 6.0, 1e-5);
}

TEST_F(EmberlineLifecycle, UnusableStoredValuesGiveTheDefaults) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  // Wrong lengths, non-finite values and values outside 0 to 1 are each rejected as a whole.
  const Case cases[] = {
      {"3 bytes", {0x00, 0x40, 0x3F}},
      {"5 bytes", {0x00, 0x00, 0x40, 0x3F, 0x00}},  // starts with 0.75
      {"empty", {}},
      {"NaN", floatBytes(nan)},
      {"infinity", floatBytes(inf)},
      {"1.5", floatBytes(1.5f)},
      {"-0.1", floatBytes(-0.1f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The old instance is destroyed before the files are planted, so its write cannot overwrite
    // them.
    instance.reset();
    for (const Preference& p : kPreferences) storePreference(p.name, c.bytes);
    instance.emplace();
    for (const Preference& p : kPreferences) EXPECT_FLOAT_EQ(host().getParameter(p.index), p.fallback) << p.name;
    // The over threshold goes back to 3, the fallback's 2/9 plus one.
    EXPECT_NEAR(effect().currentWorkingValues().overThreshold, 3.0, 1e-6);
  }
}

}  // namespace
