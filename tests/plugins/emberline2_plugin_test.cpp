// The VOQ Emberline2 library as a host meets it: opened with dlopen, entered through its exports,
// driven only through the record and its dispatcher.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/vsthost/vst_host.h"
#include "tests/support/plugin_library.h"
#include "tests/support/signals.h"
#include "tests/support/temp_settings.h"

namespace {

// The library is found under the directory the build defines; its file name contains a space, so
// it is used as a path and not as a shell word.
const std::filesystem::path kLibrary = std::filesystem::path(EMBERLINE_VST_DIR) / "VOQ Emberline2.so";

// The six preference files that preferencesWritten expects after an instance is deleted.
constexpr const char* kPreferenceNames[] = {"vuintegration", "vureference", "ppmintegration",
                                            "ppmreturn",     "overcounter", "knobmode"};

// Checks the record fields and the dispatcher's text answers. It is called on both exports and on
// a second instance after the first has closed, so it must not change state.
void expectIdentity(vsthost::Host& host) {
  const AEffect& record = *host.effect();
  EXPECT_EQ(record.magic, kEffectMagic);
  EXPECT_EQ(record.uniqueID, fourCharCode('K', 'R', 'Z', 'T'));
  EXPECT_EQ(record.numInputs, 2);
  EXPECT_EQ(record.numOutputs, 2);
  EXPECT_EQ(record.numPrograms, 1);
  EXPECT_EQ(record.numParams, 42);
  EXPECT_EQ(record.initialDelay, 639);
  // Each flag is tested on its own, so a failure names the missing flag value.
  for (const VstInt32 flag : {effFlagsCanReplacing, effFlagsCanDoubleReplacing, effFlagsProgramChunks, effFlagsHasEditor})
    EXPECT_NE(record.flags & flag, 0) << "flag " << flag;
  EXPECT_EQ(host.effectName(), "VOQ Emberline2");
  EXPECT_EQ(host.productString(), "VOQ Emberline2 - analog saturation & compression emulator");
  EXPECT_FALSE(host.vendorString().empty());
  EXPECT_EQ(host.vendorVersion(), 2510);
  EXPECT_EQ(host.category(), 4);
  EXPECT_EQ(host.programNameIndexed(18), std::optional<std::string>("Guitar Track"));
  EXPECT_EQ(host.parameterName(4), " Drive ");
  EXPECT_EQ(host.parameterLabel(4), " dB ");
  EXPECT_TRUE(host.setProcessPrecision(kVstProcessPrecision64));
  const auto input = host.inputProperties(0);
  ASSERT_TRUE(input.has_value());
  EXPECT_STREQ(input->label, "My 1 In");
  EXPECT_EQ(input->flags, 3);
  // Only two output pins exist, so index 2 must be refused.
  EXPECT_FALSE(host.outputProperties(2).has_value());
  EXPECT_TRUE(host.textViolations().empty());
}

using testsupport::allFinite;
using testsupport::stereoSines;

// Processes 300 frames in float and then in double. Each call must report success and leave only
// finite samples.
void expectProcesses(vsthost::Host& host) {
  constexpr int kFrames = 300;
  auto in = stereoSines<float>(kFrames);
  vsthost::ChannelBuffers<float> out(2, std::vector<float>(kFrames, 7.0f));
  ASSERT_TRUE(host.processReplacing(in, out, kFrames));
  EXPECT_TRUE(allFinite(out));

  auto inDouble = stereoSines<double>(kFrames);
  vsthost::ChannelBuffers<double> outDouble(2, std::vector<double>(kFrames, 7.0));
  ASSERT_TRUE(host.processDoubleReplacing(inDouble, outDouble, kFrames));
  EXPECT_TRUE(allFinite(outDouble));
}

class Emberline2Library : public ::testing::Test {
 protected:
  // Each of the six files under the settings key must exist at exactly 4 bytes; a missing file
  // sets error and fails the check.
  bool preferencesWritten() const {
    for (const char* name : kPreferenceNames) {
      std::error_code error;
      const auto size = std::filesystem::file_size(settingsRoot.path() / "Emberline20" / name, error);
      if (error || size != 4) return false;
    }
    return true;
  }

  testsupport::TempSettingsRoot settingsRoot;
};

// forEachExport runs the same identity checks on every exported entry of the library.
TEST_F(Emberline2Library, BothExportsGiveWorkingRecords) {
  testsupport::forEachExport(kLibrary, expectIdentity);
}

// The whole callback log must match exactly, so any extra, missing or reordered host call fails.
// The first call has to be the version query, answered with kVstVersion.
TEST_F(Emberline2Library, EntryAsksForTheHostVersionBeforeBuilding) {
  vsthost::Host host;
  ASSERT_TRUE(host.load(kLibrary)) << host.error();
  using Call = std::pair<VstInt32, VstInt32>;  // opcode, index
  const Call latency{audioMasterGetOutputLatency, 0};
  const Call block{audioMasterGetBlockSize, 0};
  const std::vector<Call> expected = {
      {audioMasterVersion, 0},
      latency, block,                                             // the constructor reads the host's settings
      latency, block, latency, block,                             // suspend, and the resume it runs
      latency, block,                                             // resume
      // The editor's defaults: decoding the (empty) default bank selects program 0 before it looks.
      {audioMasterUpdateDisplay, 0}, {audioMasterBeginEdit, 0}, {audioMasterEndEdit, 0},
      {audioMasterUpdateDisplay, 0}, {audioMasterBeginEdit, 0}, {audioMasterEndEdit, 0},  // program 0
      latency, block, latency, block,                             // suspend
      latency, block,                                             // resume
      latency, block, latency, block,                             // suspend: left suspended
  };
  const std::vector<vsthost::HostCall> calls = host.callbacks().calls();
  std::vector<Call> seen;
  for (const vsthost::HostCall& call : calls) seen.emplace_back(call.opcode, call.index);
  EXPECT_EQ(seen, expected);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front().value, 0);
  EXPECT_EQ(calls.front().answer, kVstVersion);
}

// When the version is answered with 0, loading fails after that single query, and no other
// callback is logged.
TEST_F(Emberline2Library, HostWithoutAVersionGetsNoEffect) {
  vsthost::HostAnswers answers;
  answers.version = 0;
  vsthost::Host host(answers);
  EXPECT_FALSE(host.load(kLibrary));
  EXPECT_FALSE(host.hasEffect());
  ASSERT_EQ(host.callbacks().calls().size(), 1u);
  EXPECT_EQ(host.callbacks().calls().front().opcode, audioMasterVersion);
}

// Saves the 5792-byte default chunk, changes three parameters stored in different ways, and then
// restores the chunk.
TEST_F(Emberline2Library, ChunkRoundTrip) {
  vsthost::Host host;
  ASSERT_TRUE(host.load(kLibrary)) << host.error();
  const std::vector<std::uint8_t> saved = host.getChunk();
  ASSERT_EQ(saved.size(), 5792u);

  host.setParameter(4, 0.9f);   // Drive, current program only
  host.setParameter(0, 0.0f);   // Process, every program
  host.setParameter(35, 0.7f);  // kept in the program alone
  ASSERT_NE(host.getChunk(), saved);

  // The log is cleared so the counts below cover only what setChunk triggers.
  host.callbacks().clearLog();
  // This dispatcher answers 0 even though the chunk is applied, as the restored values below show.
  EXPECT_EQ(host.setChunk(saved), 0);
  EXPECT_EQ(host.getParameter(4), 0.5f);
  EXPECT_EQ(host.getParameter(0), 1.0f);
  EXPECT_EQ(host.getParameter(35), 0.0f);
  EXPECT_EQ(host.parameterDisplay(0), " On ");
  EXPECT_EQ(host.getChunk(), saved);
  // The restored program was applied, and the host told so.
  EXPECT_EQ(host.callbacks().count(audioMasterUpdateDisplay), 1u);
  EXPECT_EQ(host.callbacks().count(audioMasterBeginEdit), 1u);
  EXPECT_EQ(host.callbacks().count(audioMasterEndEdit), 1u);

  // A chunk whose current program is 18 applies that program.
  EXPECT_EQ(host.setChunk(testsupport::withCurrentProgram(saved, 18)), 0);
  EXPECT_EQ(host.programName(), "Guitar Track");
  EXPECT_EQ(host.getParameter(4), 0.8f);
  EXPECT_EQ(host.getParameter(5), 0.75f);
}

// Runs the full order of open, resume, process, suspend and close. Afterwards the record and
// library are gone, and dispatching answers 0.
TEST_F(Emberline2Library, CloseDeletesTheEffect) {
  vsthost::Host host;
  ASSERT_TRUE(host.load(kLibrary)) << host.error();
  host.open();
  host.mainsChanged(true);
  expectProcesses(host);
  host.mainsChanged(false);
  host.close();
  EXPECT_FALSE(host.hasEffect());
  EXPECT_EQ(host.library(), nullptr);
  EXPECT_EQ(host.dispatch(effGetVendorVersion), 0);
  // Only the effect's destructor writes the preferences.
  EXPECT_TRUE(preferencesWritten());
  // A second close on an empty host must not fail.
  host.close();
}

// Two instances from one loaded library must keep separate parameters, since the second never gets
// index 47 and shows its own value. Closing the first must leave the second fully working.
TEST_F(Emberline2Library, TwoInstancesAtOnce) {
  vsthost::Host first;
  vsthost::Host second;
  ASSERT_TRUE(first.load(kLibrary)) << first.error();
  ASSERT_TRUE(second.load(kLibrary)) << second.error();
  ASSERT_NE(first.effect(), second.effect());

  first.setParameter(4, 0.9f);
  second.setParameter(4, 0.1f);
  first.setParameter(47, 0.5f);
  EXPECT_EQ(first.getParameter(4), 0.9f);
  EXPECT_EQ(second.getParameter(4), 0.1f);
  EXPECT_EQ(first.parameterDisplay(47), "6.000000");
  EXPECT_EQ(second.parameterDisplay(47), "3.000000");
  EXPECT_NE(first.getChunk(), second.getChunk());

  first.mainsChanged(true);
  second.mainsChanged(true);
  expectProcesses(first);
  expectProcesses(second);

  first.close();
  expectIdentity(second);
  expectProcesses(second);
  second.close();
}

}  // namespace
