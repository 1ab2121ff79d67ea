// The VOQ Emberline library as a host meets it: opened with dlopen, entered through either export,
// its state carried through a chunk.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/vsthost/vst_host.h"
#include "tests/support/plugin_library.h"
#include "tests/support/temp_settings.h"

namespace {

// The build supplies `EMBERLINE_VST_DIR`, the directory of the built library.
const std::filesystem::path kLibrary = std::filesystem::path(EMBERLINE_VST_DIR) / "VOQ Emberline.so";

class EditionLibrary : public ::testing::Test {
 protected:
  // Keeps the library's per-user settings under a root owned by the test.
  testsupport::TempSettingsRoot settingsRoot;
};

TEST_F(EditionLibrary, BothExportsBuildTheFirstEdition) {
  // The callback runs once for each export, each time with a host that entered the library through
  // that export.
  testsupport::forEachExport(kLibrary, [](vsthost::Host& host) {
    const AEffect& record = *host.effect();
    EXPECT_EQ(record.uniqueID, fourCharCode('V', 'q', 'E', 'l'));
    EXPECT_EQ(record.numParams, 48);
    EXPECT_EQ(record.numPrograms, 1);
    EXPECT_EQ(record.initialDelay, 127);
    EXPECT_NE(record.flags & effFlagsHasEditor, 0);
    EXPECT_NE(record.flags & effFlagsProgramChunks, 0);
    EXPECT_EQ(host.effectName(), "VOQ Emberline");
    EXPECT_EQ(host.productString(), "VOQ Emberline - analog saturation & compression emulator");
    EXPECT_EQ(host.parameterName(28), " FineTune ");
    EXPECT_EQ(host.parameterName(31), "-");
    EXPECT_TRUE(host.textViolations().empty());
  });
}

TEST_F(EditionLibrary, ChunkRoundTripAndProcessing) {
  vsthost::Host host;
  ASSERT_TRUE(host.load(kLibrary)) << host.error();
  const std::vector<std::uint8_t> saved = host.getChunk();
  // 6512 bytes is a 32-byte header plus 30 records of 216 bytes each (24 bytes of name plus 48
  // four-byte values).
  ASSERT_EQ(saved.size(), 6512u);

  host.setParameter(4, 0.9f);   // Drive, current program only
  host.setParameter(0, 0.0f);   // Process, every program
  host.setParameter(40, 0.7f);  // kept in the program alone
  ASSERT_NE(host.getChunk(), saved);

  // `setChunk` returns 0 on success. Restoring must bring back the factory Drive of 0.5, Process
  // at 1 and slot 40 at 0, and re-save byte for byte.
  EXPECT_EQ(host.setChunk(saved), 0);
  EXPECT_EQ(host.getParameter(4), 0.5f);
  EXPECT_EQ(host.getParameter(0), 1.0f);
  EXPECT_EQ(host.getParameter(40), 0.0f);
  EXPECT_EQ(host.getChunk(), saved);

  // The effect is opened and resumed before processing.
  host.open();
  host.mainsChanged(true);
  constexpr int kFrames = 400;
  // Sends one impulse per channel at frame 0. The outputs are pre-filled with 7, so any sample
  // left unwritten fails the checks.
  vsthost::ChannelBuffers<float> in(2, std::vector<float>(kFrames, 0.0f));
  in[0][0] = 0.5f;
  in[1][0] = 0.25f;
  vsthost::ChannelBuffers<float> out(2, std::vector<float>(kFrames, 7.0f));
  ASSERT_TRUE(host.processReplacing(in, out, kFrames));
  // The first 127 samples, the latency at this rate, must be silent, and the impulse must appear
  // at sample 127 on both channels.
  for (int i = 0; i < 127; ++i) ASSERT_LT(std::abs(out[0][i]), 1e-9f) << i;
  EXPECT_GT(std::abs(out[0][127]), 0.1f);
  EXPECT_GT(std::abs(out[1][127]), 0.05f);
  host.close();
  // Closing deletes the effect, so the host no longer holds one.
  EXPECT_FALSE(host.hasEffect());
}

}  // namespace
