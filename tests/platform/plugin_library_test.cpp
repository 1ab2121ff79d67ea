// The plug-in base as a host meets it: the test plug-in library opened with dlopen and driven through
// its exported entries and the record.
#include "platform/vsthost/plugin_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/vsthost/vst_host.h"
#include "tests/platform/scoped_env.h"
#include "tests/platform/test_plugin_info.h"
#include "tests/support/child_process.h"
#include "tests/support/damaged_libraries.h"
#include "tests/support/plugin_library.h"
#include "tests/support/temp_settings.h"

namespace {

using namespace testplugin;
namespace fs = std::filesystem;
using vsthost::Host;
using vsthost::HostAnswers;
using vsthost::HostCall;

// Path of the test plug-in library, given by the EMBERLINE_TEST_PLUGIN macro. It is used both for
// loading and for the RTLD_NOLOAD checks.
constexpr const char* kPluginPath = EMBERLINE_TEST_PLUGIN;

// Default answers except for output latency. The test plug-in's constructor stores that answer as
// initialDelay, so the delay shows which host a plug-in talked to.
HostAnswers answersWithLatency(VstInt32 latency) {
  HostAnswers answers;
  answers.outputLatency = latency;
  return answers;
}

// RTLD_NOLOAD returns a handle only when the library is already mapped and never loads it. The
// dlclose gives back the reference that this successful call added, so the check does not keep the
// library alive.
bool libraryIsMapped() {
  void* handle = ::dlopen(kPluginPath, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  ::dlclose(handle);
  return true;
}

// The callback runs once per exported entry (VSTPluginMain and main). Each record must carry the
// same pointers, counts and flags, and each host is closed before the next entry is tried.
TEST(PluginLibraryExports, BothEntriesGiveWorkingRecords) {
  testsupport::forEachExport(kPluginPath, [](Host& host) {
    const AEffect& record = *host.effect();
    EXPECT_EQ(record.magic, kEffectMagic);
    EXPECT_NE(record.dispatcher, nullptr);
    EXPECT_NE(record.setParameter, nullptr);
    EXPECT_NE(record.getParameter, nullptr);
    EXPECT_NE(record.processReplacing, nullptr);
    EXPECT_NE(record.processDoubleReplacing, nullptr);
    EXPECT_NE(record.object, nullptr);
    EXPECT_EQ(record.numParams, kNumParams);
    EXPECT_EQ(record.numPrograms, static_cast<VstInt32>(kProgramNames.size()));
    EXPECT_EQ(record.numInputs, kNumInputs);
    EXPECT_EQ(record.numOutputs, kNumOutputs);
    EXPECT_EQ(record.uniqueID, kUniqueId);
    EXPECT_EQ(record.flags,
              effFlagsHasEditor | effFlagsCanReplacing | effFlagsCanDoubleReplacing | effFlagsProgramChunks);
    // The identify request must answer exactly the four-character code built from these letters.
    EXPECT_EQ(host.dispatch(effIdentify), fourCharCode('N', 'v', 'E', 'f'));
    host.close();
  });
}

// The constructor calls back into the host while the entry is still running. Each recorded call
// carries beforeEntryReturned, so the test can tell those calls from later ones.
TEST(PluginLoad, ConstructorTalksToTheHostBeforeTheEntryReturns) {
  HostAnswers answers = answersWithLatency(77);
  answers.blockSize = 300;
  Host host(answers);
  ASSERT_TRUE(host.load(kPluginPath)) << host.error();

  // The latency the constructor asked for can only have come from this host.
  EXPECT_EQ(host.effect()->initialDelay, 77);

  const std::vector<HostCall> calls = host.callbacks().calls();
  // The version query must come first: the entry decides from its answer whether to build a
  // plug-in at all, as the version-zero test shows.
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls.front().opcode, audioMasterVersion);
  for (const VstInt32 opcode : {audioMasterVersion, audioMasterGetOutputLatency, audioMasterGetBlockSize}) {
    const auto found =
        std::find_if(calls.begin(), calls.end(), [opcode](const HostCall& call) { return call.opcode == opcode; });
    ASSERT_NE(found, calls.end()) << "opcode " << opcode;
    EXPECT_TRUE(found->beforeEntryReturned) << "opcode " << opcode;
  }
  // No end() check is needed here, because the loop above already asserted that a block-size call
  // exists.
  const auto blockSizeCall = std::find_if(calls.begin(), calls.end(),
                                          [](const HostCall& call) { return call.opcode == audioMasterGetBlockSize; });
  EXPECT_EQ(blockSizeCall->answer, 300);
}

// With host version 0 the entry must give up after its one version query, leaving no record, no
// library and a non-empty error.
TEST(PluginLoad, HostVersionZeroGivesNoPlugIn) {
  HostAnswers answers;
  answers.version = 0;
  Host host(answers);
  EXPECT_FALSE(host.load(kPluginPath));
  EXPECT_FALSE(host.hasEffect());
  EXPECT_EQ(host.library(), nullptr);
  EXPECT_FALSE(host.error().empty());
  // The entry asked for the version and gave up before creating anything.
  const std::vector<HostCall> calls = host.callbacks().calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls.front().opcode, audioMasterVersion);
}

// Inside the block kThrowVariable makes the test plug-in's constructor throw. The base must turn
// that into a null entry result, not an exception. Once ScopedEnv restores the variable, the same
// Host loads again, so a failed load leaves it usable.
TEST(PluginLoad, ThrowingConstructorGivesNoPlugInInsteadOfAnException) {
  Host host;
  {
    const testsupport::ScopedEnv refuse(kThrowVariable, "1");
    EXPECT_FALSE(host.load(kPluginPath));
    EXPECT_FALSE(host.hasEffect());
    EXPECT_EQ(host.error(), "the plug-in entry gave no plug-in");
    // It did get as far as the constructor.
    EXPECT_EQ(host.callbacks().count(audioMasterGetOutputLatency), 1u);
  }
  EXPECT_TRUE(host.load(kPluginPath)) << host.error();
}

// Where the loader found a library this process has loaded already.
std::string loadedLibraryPath(const char* name) {
  // dlinfo with RTLD_DI_LINKMAP gives the loader's link_map, whose l_name is the path it resolved.
  // The name is copied into a std::string before dlclose drops the reference. An unloaded library
  // or a failed lookup gives "".
  void* handle = ::dlopen(name, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return {};
  link_map* map = nullptr;
  const bool found = ::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr;
  std::string path = found ? map->l_name : "";
  ::dlclose(handle);
  return path;
}

TEST(PluginLoad, FilesThatAreNoPlugInAreRefusedWithAReason) {
  const testsupport::TempDir dir;
  const fs::path text = dir.path() / "notes.so";
  std::ofstream(text) << "not a library\n";
  // libm serves as a real shared library that exports neither entry. The assert stops the test if
  // this process has no mapping for it.
  const std::string libm = loadedLibraryPath("libm.so.6");
  ASSERT_FALSE(libm.empty());

  struct Case {
    std::string path;
    std::string_view reason;
  };
  // Each case needs both the offending path and its reason in the error text, so a refusal names
  // what was wrong and where.
  const Case cases[] = {
      {"/nonexistent/emberline.so", "no such file"},
      {dir.path().string(), "folder"},
      {"/dev/null", "not a regular file"},
      {text.string(), "not a plug-in library"},
      // A real library, but not a plug-in.
      {libm, "exports neither VSTPluginMain nor main"},
  };
  // Each case gets a new Host, so an error or library from one case cannot satisfy the checks of
  // the next.
  for (const Case& c : cases) {
    Host host;
    EXPECT_FALSE(host.load(c.path)) << c.path;
    EXPECT_NE(host.error().find(c.path), std::string::npos) << host.error();
    EXPECT_NE(host.error().find(c.reason), std::string::npos) << host.error();
    EXPECT_EQ(host.library(), nullptr);
    EXPECT_FALSE(host.hasEffect());
  }
}

// A library cut short maps pages past its end, and the loader dies of SIGBUS on them; one built
// for something else is no better. Each is refused with its reason before the loader sees it. The
// first attempt runs in a child, so that a load that still kills is a failed case, not a dead test.
TEST(PluginLoad, LibrariesCutShortOrBuiltForSomethingElseNeverReachTheLoader) {
  const testsupport::TempDir dir;
  for (const testsupport::DamagedLibrary& library : testsupport::writeDamagedLibraries(kPluginPath, dir.path())) {
    SCOPED_TRACE(library.what);
    // In the child, any success or any other reason ends with _exit(1). runInChild is false both
    // for that and for a child the loader killed, as the assertion message says.
    const auto refuses = [&] {
      Host host;
      if (host.load(library.path.string()) || host.error().find(library.reason) == std::string::npos) ::_exit(1);
    };
    ASSERT_TRUE(testsupport::runInChild([] { return true; }, refuses)) << "the load was not refused, or killed";
    // The same load is repeated in this process only after the child came through. This time it
    // also checks that the path is named and no library is kept.
    Host host;
    EXPECT_FALSE(host.load(library.path.string()));
    EXPECT_NE(host.error().find(library.path.string()), std::string::npos) << host.error();
    EXPECT_NE(host.error().find(library.reason), std::string::npos) << host.error();
    EXPECT_EQ(host.library(), nullptr);
  }
}

// Moves into a folder for the life of the object.
class ScopedCurrentFolder {
 public:
  // previous is initialized before the body runs, so it holds the folder from before the move. The
  // destructor moves back even when an ASSERT leaves the test early.
  explicit ScopedCurrentFolder(const fs::path& folder) : previous(fs::current_path()) { fs::current_path(folder); }
  ~ScopedCurrentFolder() { fs::current_path(previous); }
  ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
  ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

 private:
  fs::path previous;
};

TEST(PluginLoad, ANameWithoutAFolderIsAFileInTheCurrentFolderNeverALibrarySearch) {
  const testsupport::TempDir dir;
  // Named like a system library: a search of the library path would find that one instead.
  fs::copy_file(kPluginPath, dir.path() / "libm.so.6");
  // Neither name contains a slash, so dlopen given them directly would search the library path.
  // The host must open them from the current folder instead.
  fs::copy_file(kPluginPath, dir.path() / "Test Plug-in.so");
  const ScopedCurrentFolder inside(dir.path());
  for (const char* name : {"libm.so.6", "Test Plug-in.so"}) {
    Host host;
    ASSERT_TRUE(host.load(name)) << name << ": " << host.error();
    EXPECT_EQ(host.effect()->uniqueID, kUniqueId) << name;
    // The library keeps the name exactly as given, not a path resolved to an absolute one.
    EXPECT_EQ(host.library()->path(), name);
  }
  Host host;
  // libc.so.6 is loaded in this process and a library search would find it. It is not in the
  // current folder, so the load must fail with "no such file".
  EXPECT_FALSE(host.load("libc.so.6"));
  EXPECT_NE(host.error().find("no such file"), std::string::npos) << host.error();
}

// Two hosts with latencies 10 and 20 must each see their own delay and one version query. A gain
// set through the first must not reach the second, which shows they hold separate plug-in objects.
TEST(PluginHosts, EachHostAnswersItsOwnPlugIn) {
  Host first(answersWithLatency(10));
  Host second(answersWithLatency(20));
  ASSERT_TRUE(first.load(kPluginPath)) << first.error();
  ASSERT_TRUE(second.load(kPluginPath)) << second.error();
  EXPECT_EQ(first.effect()->initialDelay, 10);
  EXPECT_EQ(second.effect()->initialDelay, 20);
  EXPECT_EQ(first.callbacks().count(audioMasterVersion), 1u);
  EXPECT_EQ(second.callbacks().count(audioMasterVersion), 1u);

  first.setParameter(kGain, 0.75f);
  EXPECT_EQ(second.getParameter(kGain), kDefaults[kGain]);
}

// Each thread loads with latency 100 + t. A callback routed to another thread's host would show up
// as a wrong initialDelay or a wrong latency-query count. Each thread counts only in its own array
// slot, and the expectations run on the main thread after join.
TEST(PluginHosts, HostsLoadingOnSeveralThreadsAtOnceAreNotMixedUp) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 20;
  std::array<int, kThreads> mismatches{};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &mismatches] {
      for (int round = 0; round < kRounds; ++round) {
        Host host(answersWithLatency(100 + t));
        if (!host.load(kPluginPath) || host.effect()->initialDelay != 100 + t ||
            host.callbacks().count(audioMasterGetOutputLatency) != 1)
          ++mismatches[static_cast<std::size_t>(t)];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[static_cast<std::size_t>(t)], 0) << "thread " << t;
}

// After close, requests answer 0 or empty rather than calling into the unloaded library. A second
// close is harmless, and the same Host can load again.
TEST(PluginClose, CloseDeletesThePlugInUnloadsTheLibraryAndMayBeRepeated) {
  {
    Host host;
    ASSERT_TRUE(host.load(kPluginPath)) << host.error();
    host.open();
    EXPECT_TRUE(libraryIsMapped());
    host.close();
    EXPECT_FALSE(host.hasEffect());
    EXPECT_EQ(host.library(), nullptr);
    EXPECT_FALSE(libraryIsMapped());
    EXPECT_EQ(host.dispatch(effGetVendorVersion), 0);
    EXPECT_EQ(host.getChunk(), std::vector<std::uint8_t>{});
    EXPECT_EQ(host.parameterName(0), "");
    EXPECT_TRUE(host.textViolations().empty());
    host.close();

    // This second load is left open so that the destructor has to close it.
    ASSERT_TRUE(host.load(kPluginPath)) << host.error();
  }
  // The destructor closed the second one.
  EXPECT_FALSE(libraryIsMapped());
}

// Each test starts from a plug-in that is opened, given 48 kHz and 64-frame blocks, and resumed,
// in that order. TearDown suspends it and fails if any text reply broke its limit.
class TestPluginHost : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.load(kPluginPath)) << host.error();
    host.open();
    host.setSampleRate(48000.0f);
    host.setBlockSize(64);
    host.mainsChanged(true);
  }
  void TearDown() override {
    host.mainsChanged(false);
    // gtest evaluates the streamed message only when the expectation fails, so front() is reached
    // only when the list is not empty.
    EXPECT_TRUE(host.textViolations().empty()) << host.textViolations().front().problem;
  }

  Host host;
};

// Every parameter name is longer than 63 characters, so the limit is really exercised. Program 2
// is read both by index and as the current program.
TEST_F(TestPluginHost, TextRequestsHoldAtMost63Characters) {
  for (VstInt32 index = 0; index < kNumParams; ++index) {
    const std::string_view full = kParameterNames[static_cast<std::size_t>(index)];
    ASSERT_GT(full.size(), 63u);
    EXPECT_EQ(host.parameterName(index), full.substr(0, 63));
  }
  const std::string_view longProgram = kProgramNames[2];
  EXPECT_EQ(host.programNameIndexed(2), std::string(longProgram.substr(0, 63)));
  host.setProgram(2);
  EXPECT_EQ(host.programName(), longProgram.substr(0, 63));
}

TEST_F(TestPluginHost, IdentityRequestsReachTheEffect) {
  EXPECT_EQ(host.effectName(), kEffectName);
  EXPECT_EQ(host.vendorString(), kVendor);
  EXPECT_EQ(host.productString(), kProduct);
  EXPECT_EQ(host.vendorVersion(), kVendorVersion);
  EXPECT_EQ(host.category(), kPlugCategEffect);
  EXPECT_EQ(host.dispatch(effGetVstVersion), kVstVersion);
  // canDo has three answers: 1 for supported, -1 for refused, 0 for a capability the plug-in does
  // not know.
  EXPECT_EQ(host.canDo("bypass"), 1);
  EXPECT_EQ(host.canDo("receiveVstMidiEvent"), -1);
  EXPECT_EQ(host.canDo("somethingElse"), 0);
  EXPECT_TRUE(host.setProcessPrecision(kVstProcessPrecision64));
  EXPECT_FALSE(host.setProcessPrecision(7));
}

TEST_F(TestPluginHost, ParametersKeepTheirValuesAndDisplayThem) {
  struct Case {
    VstInt32 index;
    float value;
    std::string_view display;
    std::string_view label;
  };
  // The gain display is twice the stored value: 0.25 shows "0.50" and 1.0 shows "2.00". Only the
  // gain has a label.
  const Case cases[] = {
      {kGain, 0.25f, "0.50", "x"},
      {kGain, 1.0f, "2.00", "x"},
      {kInvertRight, 0.0f, "normal", ""},
      {kInvertRight, 1.0f, "inverted", ""},
  };
  for (const Case& c : cases) {
    host.setParameter(c.index, c.value);
    EXPECT_EQ(host.getParameter(c.index), c.value);
    EXPECT_EQ(host.parameterDisplay(c.index), c.display);
    EXPECT_EQ(host.parameterLabel(c.index), c.label);
  }
  // kNumParams is one past the last index. It must read as 0 with an empty name instead of
  // reaching past the parameters.
  EXPECT_EQ(host.getParameter(kNumParams), 0.0f);
  EXPECT_EQ(host.parameterName(kNumParams), "");

  const auto properties = host.parameterProperties(kInvertRight);
  ASSERT_TRUE(properties.has_value());
  EXPECT_EQ(properties->flags, kVstParameterIsSwitch);
  EXPECT_STREQ(properties->label, "Invert");
  // Only the switch parameter reports properties; for the gain the request gives nothing.
  EXPECT_FALSE(host.parameterProperties(kGain).has_value());
}

TEST_F(TestPluginHost, ProgramsAreListedUntilThePlugInSaysNoMore) {
  EXPECT_EQ(host.programNameIndexed(0), std::string(kProgramNames[0]));
  EXPECT_EQ(host.programNameIndexed(1), std::string(kProgramNames[1]));
  // Indexes outside the program list, at either end, give nullopt instead of a name.
  EXPECT_EQ(host.programNameIndexed(3), std::nullopt);
  EXPECT_EQ(host.programNameIndexed(-1), std::nullopt);

  host.setProgram(1);
  EXPECT_EQ(host.program(), 1);
  EXPECT_EQ(host.programName(), kProgramNames[1]);
  // Out of range: the base does not pass it on.
  host.setProgram(3);
  EXPECT_EQ(host.program(), 1);
}

// The bank chunk must carry both parameters and the current program to a fresh instance, and that
// instance must then give back the same bytes.
TEST_F(TestPluginHost, ChunksCarryTheStateToAnotherInstance) {
  host.setParameter(kGain, 0.125f);
  host.setParameter(kInvertRight, 1.0f);
  host.setProgram(2);
  const std::vector<std::uint8_t> bank = host.getChunk(false);
  const std::vector<std::uint8_t> preset = host.getChunk(true);
  EXPECT_EQ(bank.size(), 16u);
  EXPECT_EQ(preset.size(), 12u);

  Host other;
  ASSERT_TRUE(other.load(kPluginPath)) << other.error();
  // A chunk of the other kind, or none at all, changes nothing.
  EXPECT_EQ(other.setChunk(bank, true), 0);
  EXPECT_EQ(other.setChunk({}, false), 0);
  EXPECT_EQ(other.getParameter(kGain), kDefaults[kGain]);

  EXPECT_EQ(other.setChunk(bank, false), 1);
  EXPECT_EQ(other.getParameter(kGain), 0.125f);
  EXPECT_EQ(other.getParameter(kInvertRight), 1.0f);
  EXPECT_EQ(other.program(), 2);
  EXPECT_EQ(other.getChunk(false), bank);

  host.setParameter(kGain, 0.5f);
  // A preset chunk restores the gain saved earlier, undoing the 0.5 set just before.
  EXPECT_EQ(host.setChunk(preset, true), 1);
  EXPECT_EQ(host.getParameter(kGain), 0.125f);
}

// process is a pointer to a Host member, so the same checks run on the float and the double path.
template <typename Sample, typename Process>
void expectGainAndPolarity(Host& host, Process process) {
  constexpr VstInt32 kFrames = 16;
  vsthost::ChannelBuffers<Sample> inputs(kNumInputs, std::vector<Sample>(kFrames));
  for (VstInt32 i = 0; i < kFrames; ++i) {
    // Left runs from -1 to 2.75 in 0.25 steps and right from 0.5 to 15.5. Outputs start at 99, so
    // any sample left unwritten fails the check.
    inputs[0][i] = static_cast<Sample>(i) * Sample(0.25) - Sample(1);
    inputs[1][i] = Sample(0.5) + static_cast<Sample>(i);
  }
  vsthost::ChannelBuffers<Sample> outputs(kNumOutputs, std::vector<Sample>(kFrames, Sample(99)));
  // The extra parentheses are needed because .* binds more loosely than a call. A failed ASSERT
  // here returns only from this helper.
  ASSERT_TRUE((host.*process)(inputs, outputs, kFrames));
  // Gain 0.5 on both, the right one inverted; scaling by a power of two is exact.
  for (VstInt32 i = 0; i < kFrames; ++i) {
    EXPECT_EQ(outputs[0][i], inputs[0][i] * Sample(0.5)) << i;
    EXPECT_EQ(outputs[1][i], -inputs[1][i] * Sample(0.5)) << i;
  }

  vsthost::ChannelBuffers<Sample> tooFew(1, std::vector<Sample>(kFrames));
  // One input channel fewer, or output vectors a frame shorter than kFrames, must be refused
  // before processing.
  EXPECT_FALSE((host.*process)(tooFew, outputs, kFrames));
  vsthost::ChannelBuffers<Sample> tooShort(kNumOutputs, std::vector<Sample>(kFrames - 1));
  EXPECT_FALSE((host.*process)(inputs, tooShort, kFrames));
}

TEST_F(TestPluginHost, ProcessesInBothPrecisions) {
  // A stored gain of 0.25 is the factor 0.5 the helper expects, as the display test's 0.25 →
  // "0.50" shows.
  host.setParameter(kGain, 0.25f);
  host.setParameter(kInvertRight, 1.0f);
  EXPECT_TRUE(host.setProcessPrecision(kVstProcessPrecision32));
  expectGainAndPolarity<float>(host, &Host::processReplacing);
  EXPECT_TRUE(host.setProcessPrecision(kVstProcessPrecision64));
  expectGainAndPolarity<double>(host, &Host::processDoubleReplacing);
}

TEST_F(TestPluginHost, PinPropertiesDescribeEachPin) {
  struct Case {
    bool input;
    VstInt32 index;
    std::string_view label;
    std::string_view shortLabel;
    VstInt32 flags;
  };
  // Both pairs report a stereo arrangement, but only the left pin carries the stereo flag.
  const Case cases[] = {
      {true, 0, "Input L", "L", kVstPinIsActive | kVstPinIsStereo},
      {true, 1, "Input R", "R", kVstPinIsActive},
      {false, 0, "Output L", "L", kVstPinIsActive | kVstPinIsStereo},
      {false, 1, "Output R", "R", kVstPinIsActive},
  };
  for (const Case& c : cases) {
    const auto pin = c.input ? host.inputProperties(c.index) : host.outputProperties(c.index);
    ASSERT_TRUE(pin.has_value()) << c.label;
    EXPECT_EQ(std::string_view(pin->label), c.label);
    EXPECT_EQ(std::string_view(pin->shortLabel), c.shortLabel);
    EXPECT_EQ(pin->flags, c.flags) << c.label;
    EXPECT_EQ(pin->arrangementType, kSpeakerArrStereo);
  }
  // Indexes past the two pins, or below zero, give no properties.
  EXPECT_FALSE(host.inputProperties(2).has_value());
  EXPECT_FALSE(host.outputProperties(-1).has_value());
}

TEST_F(TestPluginHost, EditorRequestsReachTheEditor) {
  const auto rect = host.editorRect();
  ASSERT_TRUE(rect.has_value());
  EXPECT_EQ(rect->top, kEditorRect.top);
  EXPECT_EQ(rect->left, kEditorRect.left);
  EXPECT_EQ(rect->bottom, kEditorRect.bottom);
  EXPECT_EQ(rect->right, kEditorRect.right);
  // The address of this local int is passed as the parent handle for the editor.
  int window = 0;
  EXPECT_TRUE(host.openEditor(&window));
  host.editorIdle();
  host.closeEditor();
}

}  // namespace
