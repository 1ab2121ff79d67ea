// The VOQ Emberlet library as a host meets it: opened with dlopen, entered through its exports,
// driven only through the record and its dispatcher.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include "platform/vsthost/vst_host.h"
#include "tests/support/plugin_library.h"
#include "tests/support/signals.h"
#include "tests/support/temp_settings.h"

namespace {

// The shared library is found under the directory fixed at build time, so these tests only pass
// after the plugin has been built there.
const std::filesystem::path kLibrary = std::filesystem::path(EMBERLINE_VST_DIR) / "VOQ Emberlet.so";

// Called once per export, so every entry point must hand back a record with the same identity,
// program names and parameter names.
void expectIdentity(vsthost::Host& host) {
  const AEffect& record = *host.effect();
  EXPECT_EQ(record.magic, kEffectMagic);
  EXPECT_EQ(record.uniqueID, fourCharCode('V', 'q', 'E', 't'));
  EXPECT_EQ(record.numParams, 22);
  EXPECT_EQ(record.numPrograms, 1);
  EXPECT_EQ(record.initialDelay, 63);
  EXPECT_NE(record.flags & effFlagsHasEditor, 0);
  EXPECT_EQ(host.effectName(), "VOQ Emberlet");
  EXPECT_EQ(host.vendorVersion(), 2520);
  EXPECT_EQ(host.category(), kPlugCategMastering);
  EXPECT_EQ(host.programNameIndexed(1), std::optional<std::string>("Guitar Track"));
  EXPECT_EQ(host.parameterName(2), "Stereo-Mono");
  EXPECT_TRUE(host.textViolations().empty());
}

template <typename Sample>
bool processesFinite(vsthost::Host& host) {
  constexpr int kFrames = 300;
  vsthost::ChannelBuffers<Sample> in = testsupport::stereoSines<Sample>(kFrames);
  // Every output sample starts at 7, so a sample the effect never wrote is caught even though 7 is
  // finite.
  vsthost::ChannelBuffers<Sample> out(2, std::vector<Sample>(kFrames, Sample(7)));
  bool processed = false;
  // Float buffers go through processReplacing and double buffers through processDoubleReplacing,
  // so each instantiation tests one precision path.
  if constexpr (std::is_same_v<Sample, float>)
    processed = host.processReplacing(in, out, kFrames);
  else
    processed = host.processDoubleReplacing(in, out, kFrames);
  if (!processed) return false;
  if (!testsupport::allFinite(out)) return false;
  for (const auto& channel : out)
    for (const Sample s : channel)
      if (s == Sample(7)) return false;
  return true;
}

// Each test gets its own temporary settings root, so preference files the effect writes land there
// and not in the user's settings.
class EmberletLibrary : public ::testing::Test {
 protected:
  testsupport::TempSettingsRoot settingsRoot;
};

TEST_F(EmberletLibrary, BothExportsGiveWorkingRecords) {
  testsupport::forEachExport(kLibrary, expectIdentity);
}

TEST_F(EmberletLibrary, HostWithoutAVersionGetsNoEffect) {
  vsthost::HostAnswers answers;
  // A host that reports version 0 must be refused: the load fails and no effect is kept.
  answers.version = 0;
  vsthost::Host host(answers);
  EXPECT_FALSE(host.load(kLibrary));
  EXPECT_FALSE(host.hasEffect());
}

TEST_F(EmberletLibrary, ChunkRoundTripAndProcessing) {
  vsthost::Host host;
  ASSERT_TRUE(host.load(kLibrary)) << host.error();
  const std::vector<std::uint8_t> saved = host.getChunk();
  ASSERT_EQ(saved.size(), 1488u);

  host.setParameter(4, 0.9f);  // Speed, current program only
  host.setParameter(0, 0.0f);  // Process, every program
  host.setParameter(8, 0.7f);  // kept in the program alone
  ASSERT_NE(host.getChunk(), saved);
  // Restoring the saved chunk brings back all three values: the per-program Speed, the global
  // Process and index 8.
  EXPECT_EQ(host.setChunk(saved), 0);
  EXPECT_EQ(host.getParameter(4), 1.0f);
  EXPECT_EQ(host.getParameter(0), 1.0f);
  EXPECT_EQ(host.getParameter(8), 0.5f);
  // The chunk read back must match the saved one byte for byte, so nothing outside the three
  // values changed during the restore.
  EXPECT_EQ(host.getChunk(), saved);

  // A chunk whose current program is 6 applies that program.
  EXPECT_EQ(host.setChunk(testsupport::withCurrentProgram(saved, 6)), 0);
  EXPECT_EQ(host.programName(), "Vintage Guitar Trk");
  EXPECT_EQ(host.getParameter(4), 0.145f);

  // The effect is opened, given a sample rate and then resumed, in that order, before any audio is
  // processed.
  host.open();
  host.setSampleRate(48000.0f);
  host.mainsChanged(true);
  EXPECT_TRUE(processesFinite<float>(host));
  EXPECT_TRUE(processesFinite<double>(host));
  host.mainsChanged(false);
  host.close();
  // Only the effect's destructor writes the preferences: five of them.
  for (const char* name : {"vuintegration", "vureference", "ppmintegration", "ppmreturn", "overcounter"}) {
    std::error_code failed;
    EXPECT_EQ(std::filesystem::file_size(settingsRoot.key("Emberline20") / name, failed), 4u) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(settingsRoot.key("Emberline20") / "knobmode"));
}

}  // namespace
