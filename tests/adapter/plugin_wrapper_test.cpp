// The shim as a VST 2 host: how it loads (and refuses) plug-ins, what it answers their callbacks,
// how it drives parameters, audio, state and the editor area. A plug-in inside the test stands in
// where the test must see every request; the editions' libraries where the real thing matters.
#include "adapter/plugin_wrapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "adapter/host_answers.h"
#include "adapter/state_chunk.h"
#include "tests/adapter/fake_plugin.h"
#include "tests/support/child_process.h"
#include "tests/support/damaged_libraries.h"
#include "tests/support/temp_settings.h"

namespace adapter {
namespace {

using adaptertest::FakePlugin;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kProduct = 0x56714566;  // 'VqEf'

class Messages {
 public:
  Messages() {
    SetLoadFailureSink([this](std::string_view message, std::string_view reason) {
      shown.emplace_back(message);
      reasons.emplace_back(reason);
    });
  }
  ~Messages() { SetLoadFailureSink({}); }
  Messages(const Messages&) = delete;
  Messages& operator=(const Messages&) = delete;

  std::vector<std::string> shown;
  std::vector<std::string> reasons;
};

class Callback final : public CPluginWrapperCallback {
 public:
  void Idle() override { ++idles; }
  void Automate(std::int32_t index, float value) override { automations.emplace_back(index, value); }
  void UpdateDisplay() override { ++updates; }

  int idles = 0;
  int updates = 0;
  std::vector<std::pair<std::int32_t, float>> automations;
};

// A shim with the test's plug-in attached.
class ShimWithFake : public ::testing::Test {
 protected:
  void attach(FakePlugin& plugin) {
    FakePlugin::next = &plugin;
    shim.SetCallback(&callback);
    ASSERT_TRUE(shim.AttachEntry(&FakePlugin::fakeEntry));
    FakePlugin::next = nullptr;
  }

  // The plug-ins outlive the shim that closes them.
  template <typename... Arguments>
  FakePlugin& make(Arguments... arguments) {
    plugins.push_back(std::make_unique<FakePlugin>(arguments...));
    return *plugins.back();
  }

  Messages messages;
  Callback callback;
  std::vector<std::unique_ptr<FakePlugin>> plugins;
  CPluginWrapper shim{kProduct};
};

TEST(ShimLoading, FailuresShowTheMessageAndLeaveNoPlugin) {
  const std::filesystem::path folder = EMBERLINE_ADAPTER_FAKE_DIR;
  struct Case {
    const char* what;
    std::filesystem::path folder;
    const char* file;
    bool entryCalled;
    int messages;
  };
  const Case cases[] = {
      {"missing library", folder, "no such plug-in.so", false, 1},
      {"no main or Main", folder, "adapter-fake-no-entry.so", false, 1},
      {"entry answers null", folder, "adapter-fake-null-record.so", false, 1},
      {"null dispatcher", folder, "adapter-fake-null-dispatcher.so", true, 0},
      {"wrong magic", folder, "adapter-fake-bad-magic.so", true, 0},
      // Found through the search path only; the shim looks in its folder alone.
      {"name without the folder", "/nonexistent-folder", "libc.so.6", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Messages messages;
    CPluginWrapper shim(kProduct);
    shim.SetLibraryFolder(c.folder);
    EXPECT_FALSE(shim.LoadPlugin(c.file));
    EXPECT_FALSE(shim.IsLoaded());
    EXPECT_EQ(shim.EntryCalled(), c.entryCalled);
    ASSERT_EQ(messages.shown.size(), static_cast<std::size_t>(c.messages));
    if (c.messages > 0) {
      EXPECT_EQ(messages.shown[0], "Plug-in core lib failed to load.");
      EXPECT_FALSE(messages.reasons[0].empty());
    }
    // A shim without a plug-in answers everything with its defaults and leaves audio alone.
    EXPECT_EQ(shim.GetNumParams(), 0);
    EXPECT_EQ(shim.GetInitialDelay(), 0);
    EXPECT_EQ(shim.GetStateSize(), 8);
    EXPECT_EQ(shim.GetParameterDisplay(0), "");
    std::vector<float> left{0.5f, -0.25f}, right{0.125f, 1.0f};
    float* channels[] = {left.data(), right.data(), left.data(), left.data()};
    shim.Process(channels, 2);
    EXPECT_EQ(left, (std::vector<float>{0.5f, -0.25f}));
    std::int32_t width = -1, height = -1;
    shim.GetEditorSize(&width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
  }
}

// An edition's library cut short by an interrupted copy (or one built for something else) beside
// the adapter takes the load-failure path with its reason, instead of the loader's SIGBUS taking
// the host down. The first attempt runs in a child, so that a load that still kills fails the case.
TEST(ShimLoading, ALibraryCutShortBesideTheAdapterFailsToLoadWithItsReason) {
  const testsupport::TempDir dir;
  for (const testsupport::DamagedLibrary& library :
       testsupport::writeDamagedLibraries(std::filesystem::path(EMBERLINE_VST_DIR) / "VOQ Emberlet.so", dir.path())) {
    SCOPED_TRACE(library.what);
    const auto load = [&] {
      Messages messages;
      CPluginWrapper shim(kProduct);
      shim.SetLibraryFolder(dir.path());
      if (shim.LoadPlugin(library.path.filename().string()) || messages.reasons.size() != 1 ||
          messages.reasons[0].find(library.reason) == std::string::npos)
        ::_exit(1);
    };
    ASSERT_TRUE(testsupport::runInChild([] { return true; }, load)) << "the load was not refused, or killed";
    Messages messages;
    CPluginWrapper shim(kProduct);
    shim.SetLibraryFolder(dir.path());
    EXPECT_FALSE(shim.LoadPlugin(library.path.filename().string()));
    EXPECT_FALSE(shim.IsLoaded());
    EXPECT_FALSE(shim.EntryCalled());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], "Plug-in core lib failed to load.");
    EXPECT_NE(messages.reasons[0].find(library.reason), std::string::npos) << messages.reasons[0];
  }
}

TEST(ShimLoading, FolderPartsOfTheNameAreDropped) {
  Messages messages;
  CPluginWrapper shim(kProduct);
  shim.SetLibraryFolder(EMBERLINE_VST_DIR);
  // The edition's file in the library folder, not whatever the path names.
  EXPECT_TRUE(shim.LoadPlugin("/nonexistent-folder/VOQ Emberlet.so"));
  EXPECT_TRUE(shim.IsLoaded());
  EXPECT_TRUE(messages.shown.empty());
}

TEST(ShimLoading, ModuleFolderIsTheFolderOfTheCode) {
  // The shim is linked into this test, so its module is the test program.
  std::error_code error;
  EXPECT_EQ(ModuleFolder(), std::filesystem::canonical("/proc/self/exe", error).parent_path());
}

TEST(ShimLoading, ModuleFolderIsAbsoluteAndNormalised) {
  namespace fs = std::filesystem;
  const fs::path here = fs::current_path();
  struct Case {
    const char* file;
    fs::path folder;
  };
  const Case cases[] = {
      {"./adapter_tests", here},
      {"adapter_tests", here},
      {"../kova/VOQ Emberlet Wrapper.so", here.parent_path() / "kova"},
      {"/opt/kova/./plugins/VOQ Emberlet Wrapper.so", "/opt/kova/plugins"},
      {"/opt/kova/extra/../plugins//VOQ Emberlet Wrapper.so", "/opt/kova/plugins"},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(FolderOfModuleFile(c.file), c.folder) << '"' << c.file << '"';
  EXPECT_EQ(FolderOfModuleFile(nullptr), fs::path());
}

TEST_F(ShimWithFake, AttachOpensAtTheDefaultRate) {
  FakePlugin& plugin = make(3, 2);
  plugin.effect.numInputs = 1;
  plugin.effect.numOutputs = 4;
  attach(plugin);
  ASSERT_GE(plugin.requests.size(), 2u);
  EXPECT_EQ(plugin.requests[0].opcode, effOpen);
  EXPECT_EQ(plugin.requests[1].opcode, effSetSampleRate);
  EXPECT_EQ(plugin.requests[1].opt, 44100.0f);
  EXPECT_EQ(shim.GetNumChannels(), 4);
  EXPECT_EQ(reinterpret_cast<CPluginWrapper*>(plugin.effect.resvd1), &shim);
  shim.UnloadPlugin();
  EXPECT_EQ(plugin.requests.back().opcode, effClose);
  EXPECT_FALSE(shim.IsLoaded());
}

TEST_F(ShimWithFake, HostCallbackAnswersPerOpcode) {
  FakePlugin& plugin = make();
  attach(plugin);
  shim.SetSampleRate(48000.0f);
  shim.SetBlockSize(256);
  char text[256];
  std::memset(text, 'x', sizeof text);
  struct Case {
    VstInt32 opcode;
    VstInt32 index;
    const char* canDo;
    VstIntPtr expected;
  };
  const Case cases[] = {
      {audioMasterVersion, 0, nullptr, 2},
      {audioMasterCurrentId, 0, nullptr, kProduct},
      {audioMasterPinConnected, 0, nullptr, 0},
      {audioMasterPinConnected, 1, nullptr, 0},
      {audioMasterPinConnected, 2, nullptr, 1},
      {audioMasterGetSampleRate, 0, nullptr, 48000},
      {audioMasterGetBlockSize, 0, nullptr, 256},
      {35, 0, nullptr, 1},
      {audioMasterGetVendorVersion, 0, nullptr, 0},
      {audioMasterSizeWindow, 0, nullptr, 0},
      {audioMasterGetCurrentProcessLevel, 0, nullptr, 0},
      {audioMasterCanDo, 0, "sizeWindow", 1},
      {audioMasterCanDo, 0, "sendVstTimeInfo", 1},
      {audioMasterCanDo, 0, "supplyIdle", 1},
      {audioMasterCanDo, 0, "receiveVstEvents", 0},
      {audioMasterCanDo, 0, "offline", 0},
      {audioMasterCanDo, 0, "sizewindow", 0},
      {audioMasterCanDo, 0, "openFileSelector", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.opcode) + (c.canDo ? std::string(" ") + c.canDo : ""));
    EXPECT_EQ(plugin.callHost(c.opcode, c.index, 0, const_cast<char*>(c.canDo)), c.expected);
  }
  EXPECT_EQ(plugin.callHost(audioMasterGetVendorString, 0, 0, text), 0);
  EXPECT_STREQ(text, "VOQtonesmith");
  EXPECT_EQ(plugin.callHost(audioMasterGetProductString, 0, 0, text), 0);
  EXPECT_STREQ(text, "Vst2Kova");

  const auto* time = reinterpret_cast<const VstTimeInfo*>(plugin.callHost(audioMasterGetTime, 0, 0xFFFF));
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->sampleRate, 48000.0);
  EXPECT_EQ(time->tempo, 120.0);
  EXPECT_EQ(time->timeSigNumerator, 4);
  EXPECT_EQ(time->timeSigDenominator, 4);
  EXPECT_EQ(time->flags, 0x600);

  EXPECT_EQ(plugin.callHost(audioMasterIdle), 0);
  EXPECT_EQ(callback.idles, 1);
  plugin.program = 1;
  const std::size_t programsAsked = plugin.count(effGetProgram);
  EXPECT_EQ(plugin.callHost(audioMasterUpdateDisplay), 0);
  EXPECT_EQ(callback.updates, 1);
  EXPECT_EQ(plugin.count(effGetProgram), programsAsked + 1);
}

TEST_F(ShimWithFake, CallsFromInsideTheEntryGetTheUnboundAnswers) {
  FakePlugin& plugin = make();
  std::vector<VstIntPtr> answers;
  plugin.duringEntry = [&answers](FakePlugin& fake) {
    for (VstInt32 opcode : {audioMasterVersion, audioMasterCurrentId, audioMasterGetSampleRate, audioMasterGetBlockSize,
                            audioMasterGetTime, audioMasterUpdateDisplay})
      answers.push_back(fake.callHost(opcode));
    fake.callHost(audioMasterAutomate, 0, 0, nullptr, 0.5f);
  };
  shim.SetSampleRate(96000.0f);
  attach(plugin);
  EXPECT_EQ(answers, (std::vector<VstIntPtr>{2, kProduct, 44100, 1024, 0, 0}));
  EXPECT_TRUE(callback.automations.empty());
  EXPECT_EQ(callback.updates, 0);
}

TEST_F(ShimWithFake, AutomationOutsideTheRangeDetachesTheParameter) {
  FakePlugin& plugin = make(4);
  attach(plugin);
  struct Case {
    VstInt32 index;
    float value;
    bool forwarded;
    bool detaches;
  };
  const Case cases[] = {
      {0, 1.0f, true, false},
      {0, 0.0f, true, false},
      {1, 1.0001f, false, true},
      {2, -0.1f, false, true},
      {3, std::numeric_limits<float>::quiet_NaN(), false, true},
      {7, 2.0f, false, false},  // no such parameter: nothing to mark
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    callback.automations.clear();
    EXPECT_EQ(plugin.callHost(audioMasterAutomate, c.index, 0, nullptr, c.value), 0);
    EXPECT_EQ(callback.automations.size(), c.forwarded ? 1u : 0u);
    EXPECT_EQ(shim.IsDetached(c.index), c.detaches);
  }
  plugin.setCalls.clear();
  for (VstInt32 index = 0; index < 4; ++index) shim.SetParameter(index, 0.75f);
  // Only the parameters still attached reach the plug-in.
  EXPECT_EQ(plugin.setCalls, (std::vector<std::pair<VstInt32, float>>{{0, 0.75f}}));
}

TEST_F(ShimWithFake, ParameterWritesSkipUnchangedValuesAndInvalidIndices) {
  FakePlugin& plugin = make(2);
  attach(plugin);
  plugin.value(0) = 0.25f;
  shim.SetParameter(0, 0.25f);
  shim.SetParameter(-1, 0.5f);
  shim.SetParameter(2, 0.5f);
  EXPECT_TRUE(plugin.setCalls.empty());
  shim.SetParameter(0, 0.5f);
  EXPECT_EQ(plugin.setCalls.size(), 1u);
  EXPECT_EQ(shim.GetParameter(0), 0.5f);
  EXPECT_EQ(shim.GetParameter(5), 0.0f);
  EXPECT_EQ(shim.GetParameterName(1), "Param1");
  EXPECT_EQ(shim.GetParameterLabel(1), "dB");
  EXPECT_EQ(shim.GetParameterName(2), "");
  EXPECT_EQ(plugin.count(effGetParamName), 1u);
}

TEST_F(ShimWithFake, TextsFromThePluginAreTerminatedAndCut) {
  FakePlugin& plugin = make(1);
  plugin.display = [](VstInt32, float) { return std::string(100, 'd'); };
  plugin.textOverrun = 120;
  attach(plugin);
  EXPECT_EQ(shim.GetParameterDisplay(0), std::string(63, 'd'));
}

TEST_F(ShimWithFake, RateAndBlockSize) {
  FakePlugin& plugin = make();
  attach(plugin);
  struct Case {
    float rate;
    float handed;           // what the plug-in and the time record receive
    std::int32_t expected;  // the integer rate the plug-in's requests are answered
  };
  // Every rate a host may run at is the plug-in's to clamp; only what is no rate takes 44,100.
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  const Case cases[] = {{48000.0f, 48000.0f, 48000},    {8000.0f, 8000.0f, 8000},       {11025.0f, 11025.0f, 11025},
                        {14999.0f, 14999.0f, 14999},    {200001.0f, 200001.0f, 200001}, {352800.0f, 352800.0f, 352800},
                        {384000.0f, 384000.0f, 384000}, {22050.7f, 22050.7f, 22050},    {0.0f, 44100.0f, 44100},
                        {0.5f, 44100.0f, 44100},        {-1.0f, 44100.0f, 44100},       {3.0e9f, 44100.0f, 44100},
                        {kInfinity, 44100.0f, 44100},   {kNaN, 44100.0f, 44100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    shim.SetSampleRate(c.rate);
    EXPECT_EQ(shim.GetSampleRate(), c.expected);
    EXPECT_EQ(plugin.requests.back().opcode, effSetSampleRate);
    EXPECT_EQ(plugin.requests.back().opt, c.handed);
    EXPECT_EQ(shim.GetTimeInfo()->sampleRate, static_cast<double>(c.handed));
    EXPECT_EQ(plugin.callHost(audioMasterGetSampleRate), c.expected);
  }
  shim.SetBlockSize(512);
  EXPECT_EQ(plugin.requests.back().opcode, effSetBlockSize);
  EXPECT_EQ(plugin.requests.back().index, 512);
  EXPECT_EQ(plugin.requests.back().value, 512);
  shim.SetBlockSize(0);
  EXPECT_EQ(shim.GetBlockSize(), 1);
  shim.SetBlockSize(1 << 20);
  EXPECT_EQ(shim.GetBlockSize(), 65536);
  shim.Resume();
  EXPECT_EQ(plugin.requests.back().opcode, effMainsChanged);
  EXPECT_EQ(plugin.requests.back().value, 1);
  shim.Suspend();
  EXPECT_EQ(plugin.requests.back().value, 0);
}

TEST_F(ShimWithFake, ProcessWorksInPlace) {
  FakePlugin& plugin = make();
  attach(plugin);
  std::vector<float> left{1.0f, 2.0f}, right{3.0f, 4.0f}, key{0.0f, 0.0f};
  float* channels[] = {left.data(), right.data(), key.data(), key.data()};
  shim.Process(channels, 2);
  EXPECT_EQ(left, (std::vector<float>{2.0f, 4.0f}));
  EXPECT_EQ(right, (std::vector<float>{-3.0f, -4.0f}));
  EXPECT_FALSE(shim.IsProcessing());
  shim.Process(channels, 0);
  EXPECT_EQ(plugin.processCalls, 1);
}

TEST_F(ShimWithFake, MidiEventsAreSentWithTheNextBlock) {
  FakePlugin& plugin = make();
  plugin.onRequest = [](FakePlugin&, VstInt32) {};
  attach(plugin);
  shim.QueueMidiEvent(0x90, 60, 100, 0, 5);
  std::vector<float> left(4), right(4);
  float* channels[] = {left.data(), right.data(), left.data(), left.data()};
  shim.Process(channels, 4);
  EXPECT_EQ(plugin.count(effProcessEvents), 1u);
  shim.Process(channels, 4);
  EXPECT_EQ(plugin.count(effProcessEvents), 1u);
}

TEST_F(ShimWithFake, EditorSizeWithoutAnEditor) {
  struct Case {
    VstInt32 parameters;
    bool offline;
    std::int32_t width;
    std::int32_t height;
  };
  const Case cases[] = {{1, false, 480, 60},   {6, false, 480, 60},   {7, false, 480, 120},
                        {22, false, 480, 240}, {48, false, 480, 480}, {22, true, 480, 272}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameters);
    FakePlugin plugin(c.parameters, 1, effFlagsCanReplacing);
    CPluginWrapper own(kProduct);
    own.SetCallback(&callback, c.offline);
    FakePlugin::next = &plugin;
    ASSERT_TRUE(own.AttachEntry(&FakePlugin::fakeEntry));
    std::int32_t width = 0, height = 0;
    own.GetEditorSize(&width, &height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    own.GetEditorSize(nullptr, &height);
  }
}

TEST_F(ShimWithFake, EditorSizeFromThePluginAndANullRectangle) {
  FakePlugin& plugin = make(2, 1, effFlagsCanReplacing | effFlagsHasEditor);
  plugin.editorRect = ERect{10, 20, 110, 220};
  attach(plugin);
  std::int32_t width = 0, height = 0;
  shim.GetEditorSize(&width, &height);
  // The far edges, not the extent.
  EXPECT_EQ(width, 220);
  EXPECT_EQ(height, 110);
  plugin.answersNullRect = true;
  shim.GetEditorSize(&width, &height);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
}

// State of a plug-in that keeps its programs as a chunk: the payload is the chunk and two markers.
TEST_F(ShimWithFake, ChunkStateRoundTrip) {
  FakePlugin& plugin = make(2, 1, effFlagsCanReplacing | effFlagsProgramChunks);
  plugin.chunk = {0xAB, 0xCD, 0xEF};
  attach(plugin);
  ASSERT_EQ(shim.GetStateSize(), 11);
  Bytes payload(11);
  ASSERT_EQ(shim.GetState(payload), 11u);
  EXPECT_EQ(payload, (Bytes{0xAB, 0xCD, 0xEF, 0, 0, 0x30, 0, 0, 0, 0x30, 0}));
  // Too little room: nothing written.
  Bytes small(10, 0x55);
  EXPECT_EQ(shim.GetState(small), 0u);
  EXPECT_EQ(small, Bytes(10, 0x55));

  // Eleven bytes are too few to be read; a twelve-byte one carries a four-byte chunk.
  shim.SetState(payload);
  EXPECT_TRUE(plugin.loadedChunk.empty());
  Bytes twelve{1, 2, 3, 4, 0, 0, 0x30, 0, 0, 0, 0x30, 0};
  shim.SetState(twelve);
  EXPECT_EQ(plugin.loadedChunk, (Bytes{1, 2, 3, 4}));
  const auto load = std::find_if(plugin.requests.rbegin(), plugin.requests.rend(),
                                 [](const adaptertest::FakeRequest& request) { return request.opcode == effSetChunk; });
  ASSERT_NE(load, plugin.requests.rend());
  EXPECT_EQ(load->value, 4);
  EXPECT_EQ(plugin.count(effSetChunk), 1u);

  // A plug-in with nothing to give: the markers alone.
  plugin.chunk.clear();
  EXPECT_EQ(shim.GetStateSize(), 8);
}

TEST_F(ShimWithFake, ParameterStateRoundTripRestoresProgramsNamesAndTheCurrentProgram) {
  FakePlugin& plugin = make(3, 2, effFlagsCanReplacing);
  plugin.values = {{0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}};
  plugin.names = {"First", "Second"};
  plugin.program = 1;
  attach(plugin);
  const std::int32_t size = shim.GetStateSize();
  ASSERT_EQ(size, (3 + 16) * 2 * 4 + 16);
  Bytes payload(static_cast<std::size_t>(size));
  ASSERT_EQ(shim.GetState(payload), payload.size());
  EXPECT_EQ(plugin.program, 1);  // selected again after the sweep

  FakePlugin other(3, 2, effFlagsCanReplacing);
  CPluginWrapper second(kProduct);
  FakePlugin::next = &other;
  ASSERT_TRUE(second.AttachEntry(&FakePlugin::fakeEntry));
  second.SetState(payload);
  EXPECT_EQ(other.values, plugin.values);
  EXPECT_EQ(other.names, plugin.names);
  EXPECT_EQ(other.program, 1);
}

TEST_F(ShimWithFake, ParameterStateFromAWiderPluginAppliesWhatFits) {
  // Written by a version with 10 parameters and 3 programs, read by one with 8 and 2.
  FakePlugin wide(10, 3, effFlagsCanReplacing);
  for (std::size_t program = 0; program < 3; ++program)
    for (std::size_t i = 0; i < 10; ++i) wide.values[program][i] = static_cast<float>(program * 10 + i) / 64.0f;
  wide.names = {"A", "B", "C"};
  wide.program = 2;  // a program the narrow plug-in does not have
  {
    FakePlugin::next = &wide;
    CPluginWrapper writer(kProduct);
    ASSERT_TRUE(writer.AttachEntry(&FakePlugin::fakeEntry));
    Bytes payload(static_cast<std::size_t>(writer.GetStateSize()));
    ASSERT_EQ(writer.GetState(payload), payload.size());

    FakePlugin& narrow = make(8, 2, effFlagsCanReplacing);
    narrow.program = 1;
    attach(narrow);
    shim.SetState(payload);
    for (std::size_t program = 0; program < 2; ++program)
      for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(narrow.values[program][i], wide.values[program][i]);
    EXPECT_EQ(narrow.names, (std::vector<std::string>{"A", "B"}));
    // Program 2 does not exist here: the last program applied stays selected.
    EXPECT_EQ(narrow.program, 1);
    for (const auto& request : narrow.requests) {
      if (request.opcode == effSetProgram) {
        EXPECT_LT(request.value, 2);
      }
    }
  }
}

TEST_F(ShimWithFake, DamagedParameterStateChangesNothing) {
  FakePlugin& plugin = make(3, 2, effFlagsCanReplacing);
  attach(plugin);
  Bytes payload(static_cast<std::size_t>(shim.GetStateSize()));
  ASSERT_EQ(shim.GetState(payload), payload.size());
  writeBigEndian32(payload.data() + 4, 1000);  // more programs than the payload holds
  plugin.program = 1;
  const std::size_t before = plugin.requests.size();
  shim.SetState(payload);
  // The refusal reads the plug-in's state as a save does, and writes nothing into it.
  EXPECT_FALSE(plugin.writtenSince(before));
  EXPECT_EQ(plugin.program, 1);
}

// A payload the plug-in cannot take leaves it as it was and is what the next save hands out, as it
// came, until a payload is taken: a project opened with a library that cannot read it and saved
// again still holds the user's state. The empty payload of an instance that had nothing to keep is
// taken and changes nothing.
TEST(ShimState, RefusedPayloadIsKeptAndHandedBackUntilOneIsTaken) {
  Bytes foreignMarker(16, 0);
  writeBigEndian32(foreignMarker.data() + 8, 0x3001);
  Bytes tooManyPrograms(static_cast<std::size_t>(*parameterFormSize(2, 1)), 0);
  writeBigEndian32(tooManyPrograms.data(), 2);
  writeBigEndian32(tooManyPrograms.data() + 4, 1000);
  writeBigEndian32(tooManyPrograms.data() + tooManyPrograms.size() - 8, kParameterFormMarker);
  const Bytes bank{1, 2, 3, 4, 0, 0, 0x30, 0, 0, 0, 0x30, 0};
  struct Case {
    const char* what;
    bool chunks;
    Bytes payload;
    VstIntPtr chunkAnswer;
    bool taken;
  };
  const Case cases[] = {
      {"too short to read", true, Bytes(11, 0x5A), 0, false},
      {"a foreign end marker", true, foreignMarker, 0, false},
      {"more programs than bytes", false, tooManyPrograms, 0, false},
      {"a bank the plug-in refuses", true, bank, -1, false},
      {"a bank the plug-in takes", true, bank, 0, true},
      {"nothing kept by an instance without its plug-in", true, Bytes(8, 0), 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlugin plugin(2, 1, effFlagsCanReplacing | (c.chunks ? effFlagsProgramChunks : 0));
    plugin.values = {{0.25f, 0.75f}};
    plugin.chunk = {9, 8, 7, 6};
    plugin.chunkAnswer = c.chunkAnswer;
    FakePlugin::next = &plugin;
    CPluginWrapper shim(kProduct);
    ASSERT_TRUE(shim.AttachEntry(&FakePlugin::fakeEntry));
    Bytes own(static_cast<std::size_t>(shim.GetStateSize()));
    ASSERT_EQ(shim.GetState(own), own.size());

    EXPECT_EQ(shim.SetState(c.payload), c.taken);
    EXPECT_TRUE(plugin.setCalls.empty());
    EXPECT_EQ(plugin.values, (std::vector<std::vector<float>>{{0.25f, 0.75f}}));
    const Bytes expected = c.taken ? own : c.payload;
    // Saved twice: the host may ask again.
    for (int save = 0; save < 2; ++save) {
      ASSERT_EQ(shim.GetStateSize(), static_cast<std::int32_t>(expected.size()));
      Bytes saved(expected.size());
      ASSERT_EQ(shim.GetState(saved), saved.size());
      EXPECT_EQ(saved, expected);
    }
    // A payload the plug-in takes ends the keeping.
    plugin.chunkAnswer = 0;
    EXPECT_TRUE(shim.SetState(own));
    Bytes saved(static_cast<std::size_t>(shim.GetStateSize()));
    ASSERT_EQ(shim.GetState(saved), saved.size());
    EXPECT_EQ(saved, own);
  }
}

// A payload refused once the user changed the plug-in, or once the plug-in took a state (the
// user's, from an earlier session), takes the place of nothing: the plug-in and what the next save
// holds stay as they were, in either form of the state. Only an instance that has held nothing of
// the user's keeps the refused payload for the next save.
TEST(ShimState, ARefusalAfterTheUsersEditKeepsNothing) {
  const Bytes refused(11, 0x5A);
  for (const bool chunks : {true, false}) {
    SCOPED_TRACE(chunks ? "chunk form" : "per-parameter form");
    FakePlugin plugin(2, 1, effFlagsCanReplacing | (chunks ? effFlagsProgramChunks : 0));
    plugin.chunk = {9, 8, 7, 6};
    FakePlugin::next = &plugin;
    CPluginWrapper shim(kProduct);
    ASSERT_TRUE(shim.AttachEntry(&FakePlugin::fakeEntry));
    // The user's edit: a parameter, and the bank of a plug-in that keeps its programs as a chunk.
    shim.SetParameter(0, 0.5f);
    plugin.chunk = {1, 2, 3, 4};
    Bytes edited(static_cast<std::size_t>(shim.GetStateSize()));
    ASSERT_EQ(shim.GetState(edited), edited.size());

    EXPECT_FALSE(shim.SetState(refused));
    EXPECT_EQ(plugin.value(0), 0.5f);
    ASSERT_EQ(shim.GetStateSize(), static_cast<std::int32_t>(edited.size()));
    Bytes saved(edited.size());
    ASSERT_EQ(shim.GetState(saved), saved.size());
    EXPECT_EQ(saved, edited);

    // Given back the edited state, the plug-in holds a state it accepted: a refusal still keeps
    // nothing.
    plugin.chunkAnswer = 0;
    EXPECT_TRUE(shim.SetState(edited));
    EXPECT_FALSE(shim.SetState(refused));
    Bytes kept(static_cast<std::size_t>(shim.GetStateSize()));
    ASSERT_EQ(shim.GetState(kept), kept.size());
    EXPECT_EQ(kept, edited);
  }
}

// Whatever the user changes in the plug-in, its editor's doing as much as the host's, ends the keeping
// of a refused payload: the next save holds the plug-in's own state.
TEST(ShimState, AnyChangeOfTheUsersEndsTheKeepingOfARefusedPayload) {
  const Bytes refused(11, 0x5A);
  struct Case {
    const char* what;
    bool chunks;
    std::function<void(FakePlugin&)> change;
  };
  const Case cases[] = {
      {"a value typed in its editor", false, [](FakePlugin& plugin) { plugin.value(1) = 0.5f; }},
      {"a program chosen in its editor", false, [](FakePlugin& plugin) { plugin.program = 1; }},
      {"a program renamed in its editor", false, [](FakePlugin& plugin) { plugin.names[0] = "Renamed"; }},
      {"its bank changed", true, [](FakePlugin& plugin) { plugin.chunk = {1, 2, 3, 4}; }},
  };
  // A twin that never got the refused payload, changed alike, shows what the save should hold.
  const auto attached = [](FakePlugin& plugin) {
    plugin.chunk = {9, 8, 7, 6};
    FakePlugin::next = &plugin;
    auto shim = std::make_unique<CPluginWrapper>(kProduct);
    EXPECT_TRUE(shim->AttachEntry(&FakePlugin::fakeEntry));
    return shim;
  };
  const auto save = [](CPluginWrapper& shim) {
    Bytes saved(static_cast<std::size_t>(shim.GetStateSize()));
    saved.resize(shim.GetState(saved));
    return saved;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const VstInt32 flags = effFlagsCanReplacing | (c.chunks ? effFlagsProgramChunks : 0);
    FakePlugin plugin(2, 2, flags), twinPlugin(2, 2, flags);
    const auto shim = attached(plugin);
    const auto twin = attached(twinPlugin);
    ASSERT_FALSE(shim->SetState(refused));
    ASSERT_EQ(save(*shim), refused);

    c.change(plugin);
    c.change(twinPlugin);
    const Bytes own = save(*twin);
    ASSERT_NE(own, refused);
    EXPECT_EQ(save(*shim), own);
  }
}

// While the per-parameter state is restored, a render leaves the audio as it is.
TEST_F(ShimWithFake, AudioPassesUnprocessedWhileParameterStateIsRestored) {
  FakePlugin& plugin = make(2, 1, effFlagsCanReplacing);
  plugin.values = {{0.25f, 0.75f}};
  attach(plugin);
  Bytes payload(static_cast<std::size_t>(shim.GetStateSize()));
  ASSERT_EQ(shim.GetState(payload), payload.size());
  plugin.values = {{0.0f, 0.0f}};
  std::vector<float> left{1.0f}, right{1.0f};
  float* channels[] = {left.data(), right.data(), left.data(), left.data()};
  bool rendered = false;
  plugin.onRequest = [&](FakePlugin&, VstInt32 opcode) {
    if (opcode != effSetProgramName || rendered) return;
    rendered = true;
    shim.Process(channels, 1);
  };
  shim.SetState(payload);
  ASSERT_TRUE(rendered);
  EXPECT_EQ(left[0], 1.0f);
  EXPECT_EQ(plugin.processCalls, 0);
  shim.Process(channels, 1);
  EXPECT_EQ(left[0], 2.0f);
}

// The editions keep their programs as a chunk: the payload is their bank chunk and two markers,
// and giving it back loads exactly that chunk.
TEST(ShimWithEditions, StateRoundTripThroughTheRealPlugins) {
  for (const char* file : {"VOQ Emberline.so", "VOQ Emberlet.so"}) {
    SCOPED_TRACE(file);
    Messages messages;
    CPluginWrapper shim(kProduct);
    shim.SetLibraryFolder(EMBERLINE_VST_DIR);
    ASSERT_TRUE(shim.LoadPlugin(file));
    shim.SetSampleRate(44100.0f);
    shim.SetBlockSize(512);
    shim.Resume();
    ASSERT_NE(shim.Record()->flags & effFlagsProgramChunks, 0);

    void* bankData = nullptr;
    const VstIntPtr bankSize = shim.Dispatcher(effGetChunk, 0, 0, &bankData);
    ASSERT_GT(bankSize, 0);
    ASSERT_EQ(shim.GetStateSize(), bankSize + 8);
    Bytes payload(static_cast<std::size_t>(shim.GetStateSize()));
    ASSERT_EQ(shim.GetState(payload), payload.size());
    EXPECT_EQ(Bytes(payload.end() - 8, payload.end()), (Bytes{0, 0, 0x30, 0, 0, 0, 0x30, 0}));
    EXPECT_EQ(0, std::memcmp(payload.data(), bankData, static_cast<std::size_t>(bankSize)));

    // Another instance takes over the changed state.
    shim.SetParameter(3, 0.0f);
    shim.SetParameter(3, 0.875f);
    const std::string display = shim.GetParameterDisplay(3);
    payload.resize(static_cast<std::size_t>(shim.GetStateSize()));
    ASSERT_EQ(shim.GetState(payload), payload.size());
    CPluginWrapper other(kProduct);
    other.SetLibraryFolder(EMBERLINE_VST_DIR);
    ASSERT_TRUE(other.LoadPlugin(file));
    other.SetState(payload);
    EXPECT_EQ(other.GetParameter(3), 0.875f);
    EXPECT_EQ(other.GetParameterDisplay(3), display);
    EXPECT_TRUE(messages.shown.empty());
  }
}

TEST(ShimWithEditions, RendersInPlaceLikeSeparateBuffers) {
  // The shim hands the plug-in one set of buffers as input and output.
  for (const char* file : {"VOQ Emberline.so", "VOQ Emberlet.so"}) {
    SCOPED_TRACE(file);
    CPluginWrapper inPlace(kProduct), separate(kProduct);
    for (CPluginWrapper* shim : {&inPlace, &separate}) {
      shim->SetLibraryFolder(EMBERLINE_VST_DIR);
      ASSERT_TRUE(shim->LoadPlugin(file));
      shim->SetSampleRate(44100.0f);
      shim->SetBlockSize(64);
      shim->Resume();
    }
    constexpr int kFrames = 64;
    std::vector<float> left(kFrames), right(kFrames);
    for (int s = 0; s < kFrames; ++s) {
      left[static_cast<std::size_t>(s)] = 0.5f * std::sin(0.05f * s);
      right[static_cast<std::size_t>(s)] = 0.4f * std::cos(0.03f * s);
    }
    std::vector<float> outLeft(kFrames), outRight(kFrames), inLeft = left, inRight = right;
    for (int block = 0; block < 8; ++block) {
      float* channels[] = {left.data(), right.data(), left.data(), left.data()};
      float* inputs[] = {inLeft.data(), inRight.data()};
      float* outputs[] = {outLeft.data(), outRight.data()};
      inPlace.Process(channels, kFrames);
      separate.Record()->processReplacing(separate.Record(), inputs, outputs, kFrames);
      ASSERT_EQ(left, outLeft) << "block " << block;
      ASSERT_EQ(right, outRight) << "block " << block;
      left = inLeft;
      right = inRight;
    }
  }
}

}  // namespace
}  // namespace adapter
