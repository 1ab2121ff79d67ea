// The wrapper processes driven as the host drives them: connection records, render calls, the master
// bypass, offline passes, chunks and controls, with the editions' plug-ins loaded from the folder the
// build puts them in. The editions' own render through our VST 2 host is the reference.
#include "adapter/wrapper_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "adapter/control_derivation.h"
#include "adapter/state_chunk.h"
#include "hostlib/core/module_state.h"
#include "hostlib/process/control_value_mapping.h"
#include "hostlib/views/process_views.h"
#include "platform/kova/tmx.h"
#include "platform/kova/tmx_test.h"
#include "platform/vsthost/vst_host.h"
#include "tests/support/temp_settings.h"
#include "tools/test_signal.h"

namespace adapter {
namespace {

using hostlib::SQemConnection;

constexpr int kRate = 44100;

struct Edition {
  const AdapterEdition& data;
  const char* file;
  std::int32_t latency;
};
const Edition kEditions[] = {{kEmberlineAdapter, "VOQ Emberline.so", 127}, {kEmberletAdapter, "VOQ Emberlet.so", 63}};

// One second of the default input.
const vsthostcli::StereoSignal& input() {
  static const vsthostcli::StereoSignal signal = vsthostcli::makeTestSignal(kRate, 1.0);
  return signal;
}

// The edition rendered by our VST 2 host in blocks of the given size.
std::array<std::vector<float>, 2> reference(const char* file, int block, float rate = kRate) {
  vsthost::Host host;
  EXPECT_TRUE(host.load(std::filesystem::path(EMBERLINE_VST_DIR) / file)) << host.error();
  host.setSampleRate(rate);
  host.setBlockSize(block);
  host.mainsChanged(true);
  const std::size_t frames = input()[0].size();
  std::array<std::vector<float>, 2> out{std::vector<float>(frames), std::vector<float>(frames)};
  vsthost::ChannelBuffers<float> in(2, std::vector<float>(static_cast<std::size_t>(block)));
  vsthost::ChannelBuffers<float> result(2, std::vector<float>(static_cast<std::size_t>(block)));
  for (std::size_t at = 0; at < frames; at += static_cast<std::size_t>(block)) {
    const std::size_t n = std::min(frames - at, static_cast<std::size_t>(block));
    for (int c = 0; c < 2; ++c) std::copy_n(input()[static_cast<std::size_t>(c)].begin() + at, n, in[c].begin());
    host.processReplacing(in, result, static_cast<VstInt32>(n));
    for (int c = 0; c < 2; ++c) std::copy_n(result[c].begin(), n, out[static_cast<std::size_t>(c)].begin() + at);
  }
  host.close();
  return out;
}

// The host's side of a process's ports: one record per input and output.
class Ports {
 public:
  Ports(CWrapperProcess& process, int inputs, int outputs) : in(inputs), out(outputs) {
    for (int i = 0; i < inputs; ++i) EXPECT_EQ(process.ConnectInput(i + 1, &in[static_cast<std::size_t>(i)]), 0);
    for (int o = 0; o < outputs; ++o) EXPECT_EQ(process.ConnectOutput(o + 1, &out[static_cast<std::size_t>(o)]), 0);
  }
  // Points the records at the buffers for one render call of n samples.
  void bind(std::vector<std::vector<float>>& inputs, std::vector<std::vector<float>>& outputs, std::size_t at,
            int32_t n) {
    for (std::size_t i = 0; i < in.size(); ++i) {
      in[i].buffer = inputs[i].data() + at;
      in[i].sampleCount = n;
    }
    for (std::size_t o = 0; o < out.size(); ++o) {
      out[o].buffer = outputs[o].data() + at;
      out[o].sampleCount = 0;
    }
  }
  std::vector<SQemConnection> in;
  std::vector<SQemConnection> out;
};

void setBypass(CWrapperProcess& process, bool on) {
  ASSERT_EQ(process.SetControlValue(kMasterBypassControl, on ? hostlib::kControlMax : hostlib::kControlMin), 0);
}

// Renders the whole input through a real-time process in host buffers of `buffer` samples.
std::vector<std::vector<float>> renderRealtime(CWrapperKOVAProcess& process, int inputs, int outputs,
                                               std::size_t buffer, const std::vector<std::vector<float>>& signal) {
  const std::size_t frames = signal[0].size();
  std::vector<std::vector<float>> in(signal.begin(), signal.begin() + inputs);
  std::vector<std::vector<float>> out(static_cast<std::size_t>(outputs), std::vector<float>(frames));
  Ports ports(process, inputs, outputs);
  for (std::size_t at = 0; at < frames; at += buffer) {
    const auto n = static_cast<int32_t>(std::min(buffer, frames - at));
    ports.bind(in, out, at, n);
    EXPECT_EQ(process.Render(process.GetBypass()), n);
    EXPECT_EQ(ports.in[0].sampleCount, 0);
    EXPECT_EQ(ports.out[0].sampleCount, n);
  }
  return out;
}

std::vector<std::vector<float>> stereoInput() {
  return {input()[0], input()[1]};
}

TEST(WrapperProcess, RealtimeRenderEqualsTheEditionsOwn) {
  for (const Edition& edition : kEditions) {
    SCOPED_TRACE(edition.file);
    CWrapperKOVAProcess process(edition.data, EMBERLINE_VST_DIR);
    ASSERT_TRUE(process.Shim().IsLoaded());
    EXPECT_EQ(process.Quantum(), 32);
    EXPECT_EQ(process.Latency(), edition.latency);
    // Host buffers that are no multiple of the quantum: the plug-in still gets at most 32 at a time.
    const auto out = renderRealtime(process, 2, 2, 100, stereoInput());
    const auto expected = reference(edition.file, 32);
    EXPECT_EQ(out[0], expected[0]);
    EXPECT_EQ(out[1], expected[1]);
  }
}

TEST(WrapperProcess, BypassIsTheInputDelayedByTheLatency) {
  for (const Edition& edition : kEditions) {
    SCOPED_TRACE(edition.file);
    CWrapperKOVAProcess process(edition.data, EMBERLINE_VST_DIR);
    setBypass(process, true);
    EXPECT_EQ(process.GetBypass(), 1);
    const auto out = renderRealtime(process, 2, 2, 100, stereoInput());
    const std::size_t latency = static_cast<std::size_t>(edition.latency);
    for (std::size_t c = 0; c < 2; ++c) {
      EXPECT_TRUE(std::all_of(out[c].begin(), out[c].begin() + static_cast<std::ptrdiff_t>(latency),
                              [](float v) { return v == 0.0f; }));
      EXPECT_TRUE(std::equal(out[c].begin() + static_cast<std::ptrdiff_t>(latency), out[c].end(), input()[c].begin()));
    }
  }
}

TEST(WrapperProcess, SwitchingTheBypassKeepsTheSignalInTime) {
  // Processed, then bypassed half way: both halves agree with what each would be alone.
  const Edition& edition = kEditions[1];
  CWrapperKOVAProcess process(edition.data, EMBERLINE_VST_DIR);
  const auto signal = stereoInput();
  const std::size_t frames = signal[0].size();
  const std::size_t half = 22050;
  std::vector<std::vector<float>> in = signal;
  std::vector<std::vector<float>> out(2, std::vector<float>(frames));
  Ports ports(process, 2, 2);
  for (std::size_t at = 0; at < frames; at += 441) {
    if (at == half) setBypass(process, true);
    ports.bind(in, out, at, 441);
    process.Render(process.GetBypass());
  }
  const auto expected = reference(edition.file, 32);
  EXPECT_TRUE(std::equal(out[0].begin(), out[0].begin() + static_cast<std::ptrdiff_t>(half), expected[0].begin()));
  EXPECT_TRUE(std::equal(out[0].begin() + static_cast<std::ptrdiff_t>(half), out[0].end(),
                         signal[0].begin() + static_cast<std::ptrdiff_t>(half) - edition.latency));
}

TEST(WrapperProcess, MonoInstanceFeedsBothChannelsAndOutputsTheRight) {
  const Edition& edition = kEditions[1];
  CWrapperKOVAProcess process(edition.data, EMBERLINE_VST_DIR);
  std::vector<std::vector<float>> mono{input()[0]};
  const auto out = renderRealtime(process, 1, 1, 256, mono);

  vsthost::Host host;
  ASSERT_TRUE(host.load(std::filesystem::path(EMBERLINE_VST_DIR) / edition.file));
  host.setSampleRate(static_cast<float>(kRate));
  host.setBlockSize(32);
  host.mainsChanged(true);
  const std::size_t frames = mono[0].size();
  vsthost::ChannelBuffers<float> in(2, std::vector<float>(32)), result(2, std::vector<float>(32));
  std::vector<float> right(frames);
  for (std::size_t at = 0; at < frames; at += 32) {
    const std::size_t n = std::min<std::size_t>(32, frames - at);
    // Host buffers of 256 split into 32s: the same pieces as here.
    std::copy_n(mono[0].begin() + at, n, in[0].begin());
    std::copy_n(mono[0].begin() + at, n, in[1].begin());
    host.processReplacing(in, result, static_cast<VstInt32>(n));
    std::copy_n(result[1].begin(), n, right.begin() + at);
  }
  host.close();
  EXPECT_EQ(out[0], right);
}

TEST(WrapperProcess, EmptyHostBufferCallsNothing) {
  CWrapperKOVAProcess process(kEmberletAdapter, EMBERLINE_VST_DIR);
  std::vector<std::vector<float>> in(2, std::vector<float>(1)), out(2, std::vector<float>(1, 7.0f));
  Ports ports(process, 2, 2);
  ports.bind(in, out, 0, 0);
  EXPECT_EQ(process.Render(0), 0);
  EXPECT_EQ(ports.out[0].sampleCount, 0);
  EXPECT_EQ(ports.out[1].sampleCount, 0);
  EXPECT_EQ(out[0][0], 7.0f);
}

// The offline host: one pass, blocks of `block` samples, input read where the process says.
std::vector<std::vector<float>> renderOffline(CWrapperOLPProcess& process, std::size_t block, std::size_t firstBlock,
                                              std::vector<int32_t>* answers = nullptr) {
  const auto signal = stereoInput();
  const std::size_t frames = signal[0].size();
  std::vector<std::vector<float>> padded = signal;
  for (auto& channel : padded) channel.resize(frames + 65536, 0.0f);
  std::vector<std::vector<float>> out(2, std::vector<float>(frames + 65536));
  Ports ports(process, 2, 2);
  EXPECT_EQ(process.ResetOfflinePass(), 0);
  std::size_t position = 0;  // output position
  while (position < frames) {
    const std::size_t n = answers != nullptr && answers->empty() ? firstBlock : block;
    const auto from = static_cast<std::size_t>(process.InputPosition(1, static_cast<int32_t>(position)));
    std::vector<std::vector<float>> in{{padded[0].begin() + static_cast<std::ptrdiff_t>(from),
                                        padded[0].begin() + static_cast<std::ptrdiff_t>(from + n)},
                                       {padded[1].begin() + static_cast<std::ptrdiff_t>(from),
                                        padded[1].begin() + static_cast<std::ptrdiff_t>(from + n)}};
    std::vector<std::vector<float>> result(2, std::vector<float>(n));
    ports.bind(in, result, 0, static_cast<int32_t>(n));
    const int32_t got = process.Render(process.GetBypass());
    if (answers != nullptr) answers->push_back(got);
    for (std::size_t c = 0; c < 2; ++c)
      std::copy_n(result[c].begin(), got, out[c].begin() + static_cast<std::ptrdiff_t>(position));
    position += static_cast<std::size_t>(got);
  }
  for (auto& channel : out) channel.resize(frames);
  return out;
}

TEST(WrapperProcess, OfflineRenderSwallowsTheLatencyAndEqualsTheEditionsOwn) {
  for (const Edition& edition : kEditions) {
    SCOPED_TRACE(edition.file);
    CWrapperOLPProcess process(edition.data, EMBERLINE_VST_DIR);
    std::vector<int32_t> answers;
    // Blocks larger than the plug-in's block size, and a first block shorter than the latency.
    const auto out = renderOffline(process, 1000, 40, &answers);
    ASSERT_GE(answers.size(), 3u);
    EXPECT_EQ(answers[0], 0);
    EXPECT_EQ(answers[1], 0);  // the rest of the latency
    EXPECT_EQ(answers[2], 1000);
    EXPECT_EQ(process.InputPosition(1, 0), edition.latency);
    // The output lines up with the input: the edition's render advanced by its latency.
    const auto expected = reference(edition.file, 32);
    const auto latency = static_cast<std::ptrdiff_t>(edition.latency);
    const std::size_t compared = expected[0].size() - static_cast<std::size_t>(latency);
    for (std::size_t c = 0; c < 2; ++c)
      EXPECT_TRUE(std::equal(out[c].begin(), out[c].begin() + static_cast<std::ptrdiff_t>(compared),
                             expected[c].begin() + latency));
  }
}

TEST(WrapperProcess, OfflineBypassCopiesTheInput) {
  CWrapperOLPProcess process(kEmberletAdapter, EMBERLINE_VST_DIR);
  setBypass(process, true);
  std::vector<int32_t> answers;
  const auto out = renderOffline(process, 4096, 4096, &answers);
  EXPECT_EQ(answers[0], 4096);
  EXPECT_EQ(out[0], input()[0]);
  EXPECT_EQ(out[1], input()[1]);
}

TEST(WrapperProcess, SampleRateChangeReachesThePluginAndTheLatency) {
  CWrapperKOVAProcess process(kEmberletAdapter, EMBERLINE_VST_DIR);
  EXPECT_EQ(process.SetSampleRate(48000), 0);
  EXPECT_EQ(process.Shim().GetSampleRate(), 48000);
  EXPECT_EQ(process.GetSampleRate(), 48000);
  EXPECT_EQ(process.Latency(), process.Shim().GetInitialDelay());
  int32_t latency = -1;
  EXPECT_EQ(process.GetLatency(&latency), 0);
  EXPECT_EQ(latency, process.Shim().GetInitialDelay());
  EXPECT_EQ(process.SetSampleRate(0), 0);
  EXPECT_EQ(process.Shim().GetSampleRate(), 44100);
}

// A host running outside the rates the editions support: the plug-in clamps the rate as it does
// when a VST host hands it on, so the adapter renders what the edition renders on its own there.
TEST(WrapperProcess, RatesOutsideThePluginsRangeReachThePlugin) {
  for (const Edition& edition : kEditions) {
    for (const int32_t rate : {8000, 11025, 352800, 384000}) {
      SCOPED_TRACE(std::string(edition.file) + " at " + std::to_string(rate));
      CWrapperKOVAProcess process(edition.data, EMBERLINE_VST_DIR);
      EXPECT_EQ(process.SetSampleRate(rate), 0);
      EXPECT_EQ(process.Shim().GetSampleRate(), rate);
      const auto out = renderRealtime(process, 2, 2, 100, stereoInput());
      const auto expected = reference(edition.file, 32, static_cast<float>(rate));
      EXPECT_EQ(out[0], expected[0]);
      EXPECT_EQ(out[1], expected[1]);
    }
  }
}

TEST(WrapperProcess, ControlsAndParametersFollowEachOther) {
  CWrapperKOVAProcess process(kEmberletAdapter, EMBERLINE_VST_DIR);
  ASSERT_EQ(process.ControlCount(), 23);
  EXPECT_TRUE(process.ControlsBuilt());
  // Host to plug-in: control 8 is parameter 6 (Drive).
  EXPECT_EQ(process.SetControlValue(8, hostlib::ValueToControl(0.75, 0.0, 1.0)), 0);
  EXPECT_NEAR(process.Shim().GetParameter(6), 0.75f, 1e-6);
  // The master bypass does not reach the plug-in.
  EXPECT_EQ(process.SetControlValue(kMasterBypassControl, hostlib::kControlMax), 0);
  // Plug-in to host: its automation moves the control; an index below 0 is ignored.
  CPluginWrapper& shim = process.Shim();
  AEffect* effect = shim.Record();
  CPluginWrapper::HostCallback(effect, audioMasterAutomate, 6, 0, nullptr, 0.25f);
  EXPECT_EQ(process.ControlAt(8)->GetHostValue(), hostlib::ValueToControl(0.25, 0.0, 1.0));
  // Indices outside the parameters move nothing.
  std::vector<int32_t> before;
  for (int32_t index = 1; index <= process.ControlCount(); ++index)
    before.push_back(process.ControlAt(index)->GetHostValue());
  CPluginWrapper::HostCallback(effect, audioMasterAutomate, -1, 0, nullptr, 0.75f);
  CPluginWrapper::HostCallback(effect, audioMasterAutomate, 22, 0, nullptr, 0.75f);
  for (int32_t index = 1; index <= process.ControlCount(); ++index)
    EXPECT_EQ(process.ControlAt(index)->GetHostValue(), before[static_cast<std::size_t>(index - 1)]);
}

TEST(WrapperProcess, StateChunkRoundTripThroughTheHeader) {
  for (const Edition& edition : kEditions) {
    SCOPED_TRACE(edition.file);
    CWrapperKOVAProcess process(edition.data, EMBERLINE_VST_DIR);
    process.Shim().SetParameter(6, 0.125f);
    int32_t size = 0;
    ASSERT_EQ(process.GetChunkSize(kStateChunkId, &size), 0);
    ASSERT_GT(size, 56 + 8);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size), 0xEE);
    auto* chunk = reinterpret_cast<SQemPlugInChunk*>(bytes.data());
    ASSERT_EQ(process.GetChunk(kStateChunkId, chunk), 0);
    EXPECT_EQ(chunk->totalSize, static_cast<uint32_t>(size));
    EXPECT_EQ(readBigEndian32(bytes.data() + bytes.size() - 8), kChunkFormMarker);

    CWrapperKOVAProcess other(edition.data, EMBERLINE_VST_DIR);
    ASSERT_EQ(other.SetChunk(kStateChunkId, chunk), 0);
    EXPECT_EQ(other.Shim().GetParameter(6), 0.125f);
    // A header that claims less than itself carries no payload: refused like any damaged one, the
    // instance, which holds the state it took, left as it was for the next save too.
    chunk->totalSize = 20;
    EXPECT_EQ(other.SetChunk(kStateChunkId, chunk), hostlib::kErrWrongChunk);
    EXPECT_EQ(other.Shim().GetParameter(6), 0.125f);
    EXPECT_EQ(other.Shim().GetStateSize(), size - 56);
  }
}

TEST(WrapperProcess, MissingPluginLeavesABypassOnlyInstanceThatPassesAudio) {
  SetLoadFailureSink([](std::string_view, std::string_view) {});
  CWrapperKOVAProcess process(kEmberletAdapter, "/nonexistent-folder");
  SetLoadFailureSink({});
  EXPECT_FALSE(process.Shim().IsLoaded());
  EXPECT_EQ(process.ControlCount(), 1);
  EXPECT_EQ(process.Latency(), 0);
  int32_t size = 0;
  process.GetChunkSize(kStateChunkId, &size);
  EXPECT_EQ(size, 56 + 8);
  const auto out = renderRealtime(process, 2, 2, 512, stereoInput());
  EXPECT_EQ(out[0], input()[0]);
}

// A chunk as the host fetches it: the size request, then the chunk into that many bytes.
std::vector<std::uint8_t> fetchChunk(CWrapperProcess& process, uint32_t id) {
  int32_t size = 0;
  EXPECT_EQ(process.GetChunkSize(id, &size), 0);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(size, 0)), 0xEE);
  EXPECT_EQ(process.GetChunk(id, reinterpret_cast<SQemPlugInChunk*>(bytes.data())), 0);
  EXPECT_EQ(reinterpret_cast<const SQemPlugInChunk*>(bytes.data())->totalSize, bytes.size());
  return bytes;
}

std::vector<std::uint8_t> fetchStateChunk(CWrapperProcess& process) {
  return fetchChunk(process, kStateChunkId);
}

std::vector<std::uint8_t> stateChunkWith(std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> bytes(kQemChunkHeaderSize + payload.size());
  std::copy(payload.begin(), payload.end(), bytes.begin() + static_cast<std::ptrdiff_t>(kQemChunkHeaderSize));
  reinterpret_cast<SQemPlugInChunk*>(bytes.data())->totalSize = static_cast<uint32_t>(bytes.size());
  return bytes;
}

std::unique_ptr<CWrapperKOVAProcess> processWithoutPlugin(const AdapterEdition& edition = kEmberletAdapter) {
  SetLoadFailureSink([](std::string_view, std::string_view) {});
  auto process = std::make_unique<CWrapperKOVAProcess>(edition, "/nonexistent-folder");
  SetLoadFailureSink({});
  return process;
}

// A project opened while the plug-in library is missing and saved again keeps the user's state.
TEST(WrapperProcess, StateSurvivesAnInstanceWithoutItsPlugin) {
  CWrapperKOVAProcess saved(kEmberletAdapter, EMBERLINE_VST_DIR);
  saved.Shim().SetParameter(6, 0.125f);
  const std::vector<std::uint8_t> stored = fetchStateChunk(saved);
  const std::span<const std::uint8_t> storedPayload = std::span(stored).subspan(kQemChunkHeaderSize);

  struct Case {
    const char* what;
    std::vector<std::uint8_t> payload;
  };
  const Case cases[] = {
      {"an edition's state", {storedPayload.begin(), storedPayload.end()}},
      {"a payload too short to read", std::vector<std::uint8_t>(11, 0x5A)},
      {"a foreign end marker", {0, 0, 0, 1, 0, 0, 0x30, 0x01, 0, 0, 0, 0}},
      {"nothing after the header", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto missing = processWithoutPlugin();
    std::vector<std::uint8_t> chunk = stateChunkWith(c.payload);
    EXPECT_EQ(missing->SetChunk(kStateChunkId, reinterpret_cast<SQemPlugInChunk*>(chunk.data())), 0);
    // Saved twice: the host may ask again; the state stays as it came.
    for (int save = 0; save < 2; ++save) {
      const std::vector<std::uint8_t> handed = fetchStateChunk(*missing);
      ASSERT_EQ(handed.size(), kQemChunkHeaderSize + c.payload.size());
      EXPECT_TRUE(std::equal(c.payload.begin(), c.payload.end(), handed.begin() + kQemChunkHeaderSize));
    }
  }

  // Back with its plug-in, the project restores what the user had.
  const auto missing = processWithoutPlugin();
  std::vector<std::uint8_t> chunk = stateChunkWith(storedPayload);
  ASSERT_EQ(missing->SetChunk(kStateChunkId, reinterpret_cast<SQemPlugInChunk*>(chunk.data())), 0);
  std::vector<std::uint8_t> resaved = fetchStateChunk(*missing);
  CWrapperKOVAProcess restored(kEmberletAdapter, EMBERLINE_VST_DIR);
  ASSERT_EQ(restored.SetChunk(kStateChunkId, reinterpret_cast<SQemPlugInChunk*>(resaved.data())), 0);
  EXPECT_EQ(restored.Shim().GetParameter(6), 0.125f);
}

// Nothing restored: the payload is the 8 bytes the chunk's size promises, all zero, so that a
// reader takes it for nothing.
TEST(WrapperProcess, StateChunkWithoutPluginFillsWhatItsSizeSays) {
  const auto missing = processWithoutPlugin();
  const std::vector<std::uint8_t> handed = fetchStateChunk(*missing);
  ASSERT_EQ(handed.size(), kQemChunkHeaderSize + kEmptyPayloadBytes);
  EXPECT_TRUE(std::all_of(handed.begin() + kQemChunkHeaderSize, handed.end(), [](std::uint8_t b) { return b == 0; }));
}

std::vector<std::uint8_t> payloadOf(const std::vector<std::uint8_t>& chunk) {
  return {chunk.begin() + static_cast<std::ptrdiff_t>(kQemChunkHeaderSize), chunk.end()};
}

int32_t restore(CWrapperProcess& process, uint32_t id, std::vector<std::uint8_t> chunk) {
  return process.SetChunk(id, reinterpret_cast<SQemPlugInChunk*>(chunk.data()));
}

// A wrapper whose folder holds the other edition's plug-in under the name it loads, as when the
// wrong one was installed.
struct Mismatch {
  const AdapterEdition& wrapper;
  const char* expected;
  const char* installed;
};
const Mismatch kMismatches[] = {{kEmberlineAdapter, "VOQ Emberline.so", "VOQ Emberlet.so"},
                                {kEmberletAdapter, "VOQ Emberlet.so", "VOQ Emberline.so"}};

class MismatchInstalled {
 public:
  explicit MismatchInstalled(const Mismatch& mismatch) {
    std::filesystem::create_symlink(std::filesystem::path(EMBERLINE_VST_DIR) / mismatch.installed,
                                    folder.path() / mismatch.expected);
  }
  const std::filesystem::path& path() const noexcept { return folder.path(); }

 private:
  testsupport::TempDir folder;
};

// The chunks a host stores with a project: the plug-in's state and the controls.
struct Project {
  std::vector<std::uint8_t> state;
  std::vector<std::uint8_t> controls;
};

Project savedProject(const AdapterEdition& edition) {
  CWrapperKOVAProcess user(edition, EMBERLINE_VST_DIR);
  user.SetControlValue(controlOfParameter(6), hostlib::ValueToControl(0.125, 0.0, 1.0));
  return {fetchStateChunk(user), fetchChunk(user, hostlib::kControlsChunkId)};
}

// How a host restores a project's chunks as it opens the project.
struct Opening {
  const char* what;
  bool controls;
  bool controlsFirst;
};
const Opening kOpenings[] = {
    {"'All ' alone", false, false}, {"'All ', then 'elck'", true, false}, {"'elck', then 'All '", true, true}};

// What the state's restore answered.
int32_t openProject(CWrapperProcess& process, const Project& project, const Opening& opening) {
  const auto restoreControls = [&] {
    if (opening.controls) {
      EXPECT_EQ(restore(process, hostlib::kControlsChunkId, project.controls), 0);
    }
  };
  if (opening.controlsFirst) restoreControls();
  const int32_t result = restore(process, kStateChunkId, project.state);
  if (!opening.controlsFirst) restoreControls();
  return result;
}

// Payloads run to thousands of bytes: their sizes tell the story, the bytes only whether they match.
void expectSamePayload(const std::vector<std::uint8_t>& saved, const std::vector<std::uint8_t>& expected) {
  EXPECT_EQ(saved.size(), expected.size());
  EXPECT_TRUE(saved == expected);
}

// A state the plug-in cannot take is answered as refused, leaves the plug-in as it was and is what
// the next save hands out, so that saving does not replace the user's state with the plug-in's own.
TEST(WrapperProcess, RefusedStateIsReportedAndKeptForTheNextSave) {
  CWrapperKOVAProcess user(kEmberletAdapter, EMBERLINE_VST_DIR);
  user.Shim().SetParameter(6, 0.125f);
  const std::vector<std::uint8_t> own = payloadOf(fetchStateChunk(user));
  CWrapperKOVAProcess otherEdition(kEmberlineAdapter, EMBERLINE_VST_DIR);
  std::vector<std::uint8_t> flippedId = own;
  flippedId[4] ^= 0x01;  // a byte of the bank's unique ID
  std::vector<std::uint8_t> foreignMarker = own;
  writeBigEndian32(foreignMarker.data() + foreignMarker.size() - 8, 0x3001);
  const std::vector<std::uint8_t> impossibleCounts{0, 0, 0, 22, 0, 0, 0x03, 0xE8, 0, 0, 0x20, 0x01, 0, 0, 0, 0};

  struct Case {
    const char* what;
    std::vector<std::uint8_t> payload;
    int32_t result;
    bool handsBackThePayload;  // else the instance's state from before
  };
  const Case cases[] = {
      {"the edition's own state", own, 0, true},
      {"a byte of the bank's ID flipped", flippedId, hostlib::kErrWrongChunk, true},
      {"another edition's bank", payloadOf(fetchStateChunk(otherEdition)), hostlib::kErrWrongChunk, true},
      {"a foreign end marker", foreignMarker, hostlib::kErrWrongChunk, true},
      {"counts that promise more than the payload holds", impossibleCounts, hostlib::kErrWrongChunk, true},
      {"too short to read", std::vector<std::uint8_t>(11, 0x5A), hostlib::kErrWrongChunk, true},
      {"nothing kept by an instance without its plug-in", std::vector<std::uint8_t>(8, 0), 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CWrapperKOVAProcess process(kEmberletAdapter, EMBERLINE_VST_DIR);
    const float before = process.Shim().GetParameter(6);
    const std::vector<std::uint8_t> fresh = payloadOf(fetchStateChunk(process));
    std::vector<std::uint8_t> chunk = stateChunkWith(c.payload);
    EXPECT_EQ(process.SetChunk(kStateChunkId, reinterpret_cast<SQemPlugInChunk*>(chunk.data())), c.result);
    EXPECT_EQ(process.Shim().GetParameter(6), c.result == 0 && c.handsBackThePayload ? 0.125f : before);
    // Saved twice: the host may ask again.
    for (int save = 0; save < 2; ++save)
      EXPECT_EQ(payloadOf(fetchStateChunk(process)), c.handsBackThePayload ? c.payload : fresh);
  }
}

// Another edition's library under the expected name beside the wrapper: a project opened and saved
// again still holds the user's state, which the right library then restores.
TEST(WrapperProcess, ProjectOpenedWithAnotherEditionsLibraryKeepsTheUsersState) {
  CWrapperKOVAProcess user(kEmberlineAdapter, EMBERLINE_VST_DIR);
  user.Shim().SetParameter(6, 0.125f);
  std::vector<std::uint8_t> stored = fetchStateChunk(user);

  testsupport::TempDir install;
  std::filesystem::create_symlink(std::filesystem::path(EMBERLINE_VST_DIR) / "VOQ Emberlet.so",
                                  install.path() / "VOQ Emberline.so");
  CWrapperKOVAProcess wrong(kEmberlineAdapter, install.path());
  ASSERT_TRUE(wrong.Shim().IsLoaded());
  ASSERT_EQ(wrong.Shim().GetNumParams(), 22);
  EXPECT_EQ(wrong.SetChunk(kStateChunkId, reinterpret_cast<SQemPlugInChunk*>(stored.data())), hostlib::kErrWrongChunk);
  std::vector<std::uint8_t> resaved = fetchStateChunk(wrong);
  EXPECT_EQ(payloadOf(resaved), payloadOf(stored));

  CWrapperKOVAProcess right(kEmberlineAdapter, EMBERLINE_VST_DIR);
  ASSERT_EQ(right.SetChunk(kStateChunkId, reinterpret_cast<SQemPlugInChunk*>(resaved.data())), 0);
  EXPECT_EQ(right.Shim().GetParameter(6), 0.125f);
}

// The kept payload stands for the plug-in only while the user has not changed it. Once the user
// does, through the host or in its editor without a word to the host (a typed value is no
// automation), a save holds the plug-in's own state, which a fresh instance restores; in whichever
// order the host restored the project.
TEST(WrapperProcess, EditsAfterARefusedStateAreSavedInsteadOfIt) {
  const Mismatch& mismatch = kMismatches[0];
  const Project project = savedProject(mismatch.wrapper);
  const MismatchInstalled install(mismatch);
  const auto programName = [](CWrapperKOVAProcess& process) {
    std::array<char, 256> name{};
    process.Shim().Dispatcher(effGetProgramName, 0, 0, name.data());
    return std::string(name.data());
  };
  struct Case {
    const char* what;
    std::function<void(CWrapperKOVAProcess&)> edit;
    std::function<void(CWrapperKOVAProcess&)> check;  // on a fresh instance given the save
  };
  const auto drive = [](CWrapperKOVAProcess& fresh) { EXPECT_EQ(fresh.Shim().GetParameter(6), 0.875f); };
  const Case cases[] = {
      {"a control moved and the program renamed",
       [](CWrapperKOVAProcess& process) {
         process.SetControlValue(controlOfParameter(6), hostlib::ValueToControl(0.875, 0.0, 1.0));
         char name[] = "Edited";
         process.Shim().Dispatcher(effSetProgramName, 0, 0, name);
       },
       [&](CWrapperKOVAProcess& fresh) {
         drive(fresh);
         EXPECT_EQ(programName(fresh), "Edited");
       }},
      {"a value set by the editor alone",
       [](CWrapperKOVAProcess& process) {
         AEffect* effect = process.Shim().Record();
         effect->setParameter(effect, 6, 0.875f);
       },
       drive},
      {"a value the plug-in moved and reported",
       [](CWrapperKOVAProcess& process) {
         AEffect* effect = process.Shim().Record();
         effect->setParameter(effect, 6, 0.875f);
         CPluginWrapper::HostCallback(effect, audioMasterAutomate, 6, 0, nullptr, 0.875f);
       },
       drive},
  };
  for (const Opening& opening : kOpenings) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(opening.what) + ": " + c.what);
      CWrapperKOVAProcess wrong(mismatch.wrapper, install.path());
      ASSERT_EQ(openProject(wrong, project, opening), hostlib::kErrWrongChunk);
      expectSamePayload(payloadOf(fetchStateChunk(wrong)), payloadOf(project.state));
      c.edit(wrong);
      std::vector<std::uint8_t> resaved = fetchStateChunk(wrong);
      CWrapperKOVAProcess fresh(mismatch.wrapper, install.path());
      EXPECT_EQ(restore(fresh, kStateChunkId, resaved), 0);
      c.check(fresh);
    }
  }
}

// Opening a project is the host's doing, in whichever order it restores the chunks: saved again
// without an edit, the project holds the state it came with, also where the plug-in cannot read it.
TEST(WrapperProcess, AProjectOpenedAndSavedWithoutAnEditHoldsTheStateItCameWith) {
  for (const Mismatch& mismatch : kMismatches) {
    const Project project = savedProject(mismatch.wrapper);
    const MismatchInstalled install(mismatch);
    for (const Opening& opening : kOpenings) {
      SCOPED_TRACE(std::string(mismatch.installed) + " as " + mismatch.expected + ", " + opening.what);
      CWrapperKOVAProcess wrong(mismatch.wrapper, install.path());
      ASSERT_TRUE(wrong.Shim().IsLoaded());
      EXPECT_EQ(openProject(wrong, project, opening), hostlib::kErrWrongChunk);
      // Saved twice: the host may ask again.
      for (int save = 0; save < 2; ++save) expectSamePayload(payloadOf(fetchStateChunk(wrong)), payloadOf(project.state));

      const auto missing = processWithoutPlugin(mismatch.wrapper);
      EXPECT_EQ(openProject(*missing, project, opening), 0);
      expectSamePayload(payloadOf(fetchStateChunk(*missing)), payloadOf(project.state));
    }
  }
}

// A refused state never takes the place of one the user made: an instance holding the user's edits
// stays as it was, and so does what its next save holds. A twin that never got the refused chunk
// shows what that is.
TEST(WrapperProcess, ARefusalLeavesAnInstanceWithTheUsersEditsAndItsNextSaveAsTheyWere) {
  for (const Mismatch& mismatch : kMismatches) {
    const Project project = savedProject(mismatch.wrapper);
    const MismatchInstalled install(mismatch);
    const auto moveControl = [](CWrapperKOVAProcess& process) {
      process.SetControlValue(controlOfParameter(6), hostlib::ValueToControl(0.875, 0.0, 1.0));
    };
    const auto typeInEditor = [](CWrapperKOVAProcess& process) {
      AEffect* effect = process.Shim().Record();
      effect->setParameter(effect, 6, 0.875f);
    };
    struct Instance {
      const char* what;
      bool ownPlugin;
      std::function<void(CWrapperKOVAProcess&)> steps;
    };
    const Instance instances[] = {
        {"its own plug-in, a control moved", true, moveControl},
        {"its own plug-in, a value typed in its editor", true, typeInEditor},
        {"another edition's plug-in, a control moved after the project opened", false,
         [&](CWrapperKOVAProcess& process) {
           openProject(process, project, kOpenings[1]);
           moveControl(process);
         }},
        // An undo that restores the controls before the state.
        {"another edition's plug-in, edited after the project opened, then the controls restored", false,
         [&](CWrapperKOVAProcess& process) {
           openProject(process, project, kOpenings[1]);
           typeInEditor(process);
           restore(process, hostlib::kControlsChunkId, project.controls);
         }},
    };
    std::vector<std::uint8_t> shortHeader = project.state;
    reinterpret_cast<SQemPlugInChunk*>(shortHeader.data())->totalSize = 20;
    std::vector<std::uint8_t> flippedId = project.state;
    flippedId[kQemChunkHeaderSize + 4] ^= 0x01;  // a byte of the bank's unique ID
    struct Refused {
      const char* what;
      std::vector<std::uint8_t> chunk;
    };
    const Refused refusals[] = {{"a size field below the header", shortHeader},
                                {"the controls chunk sent as the state", project.controls},
                                {"a byte of the bank's ID flipped", flippedId}};
    for (const Instance& instance : instances) {
      for (const Refused& refused : refusals) {
        SCOPED_TRACE(std::string(mismatch.expected) + ", " + instance.what + ": " + refused.what);
        const std::filesystem::path folder = instance.ownPlugin ? EMBERLINE_VST_DIR : install.path();
        CWrapperKOVAProcess twin(mismatch.wrapper, folder);
        CWrapperKOVAProcess process(mismatch.wrapper, folder);
        instance.steps(twin);
        instance.steps(process);
        EXPECT_EQ(restore(process, kStateChunkId, refused.chunk), hostlib::kErrWrongChunk);
        EXPECT_EQ(process.Shim().GetParameter(6), twin.Shim().GetParameter(6));
        expectSamePayload(payloadOf(fetchStateChunk(process)), payloadOf(fetchStateChunk(twin)));
      }
    }
  }
}

// The host makes room for what the size request answered and then asks for the chunk. An edit in
// between is in this save when the state with it fills that room; otherwise (the edit ended the
// keeping of a payload of another size) this save gets the payload it made room for and the edit
// is the next save's.
TEST(WrapperProcess, TheChunkRequestHandsOutTheStateOfItsMomentWhenItFillsTheRoom) {
  const Mismatch& mismatch = kMismatches[0];
  const Project project = savedProject(mismatch.wrapper);
  const MismatchInstalled install(mismatch);
  for (const bool kept : {true, false}) {
    SCOPED_TRACE(kept ? "a payload kept from the project" : "the plug-in's own state");
    const std::filesystem::path folder = kept ? install.path() : EMBERLINE_VST_DIR;
    CWrapperKOVAProcess process(mismatch.wrapper, folder);
    if (kept) {
      ASSERT_EQ(openProject(process, project, kOpenings[2]), hostlib::kErrWrongChunk);
    }
    const std::vector<std::uint8_t> before = payloadOf(fetchStateChunk(process));

    int32_t size = 0;
    ASSERT_EQ(process.GetChunkSize(kStateChunkId, &size), 0);
    ASSERT_EQ(static_cast<std::size_t>(size), kQemChunkHeaderSize + before.size());
    AEffect* effect = process.Shim().Record();
    effect->setParameter(effect, 6, 0.875f);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size), 0xEE);
    ASSERT_EQ(process.GetChunk(kStateChunkId, reinterpret_cast<SQemPlugInChunk*>(bytes.data())), 0);
    EXPECT_EQ(reinterpret_cast<const SQemPlugInChunk*>(bytes.data())->totalSize, static_cast<uint32_t>(size));
    if (kept) {
      expectSamePayload(payloadOf(bytes), before);
    } else {
      CWrapperKOVAProcess fresh(mismatch.wrapper, folder);
      ASSERT_EQ(restore(fresh, kStateChunkId, bytes), 0);
      EXPECT_EQ(fresh.Shim().GetParameter(6), 0.875f);
    }

    std::vector<std::uint8_t> next = fetchStateChunk(process);
    CWrapperKOVAProcess fresh(mismatch.wrapper, folder);
    ASSERT_EQ(restore(fresh, kStateChunkId, next), 0);
    EXPECT_EQ(fresh.Shim().GetParameter(6), 0.875f);
  }
}

// Values for every parameter of one program, unlike a fresh instance's.
class SteppedValues final : public ParameterFormSource {
 public:
  void program(std::int32_t, std::span<char, kProgramNameBytes>, std::span<float> values) override {
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i % 7 + 1) / 8.0f;
  }
};

// A per-parameter state changes the plug-in without a word from it; the host's controls, and the
// controls chunk that a project restores after the state, still follow it rather than push the old
// values back.
TEST(WrapperProcess, ControlsFollowAPerParameterState) {
  for (const Edition& edition : kEditions) {
    SCOPED_TRACE(edition.file);
    CWrapperKOVAProcess process(edition.data, EMBERLINE_VST_DIR);
    CPluginWrapper& shim = process.Shim();
    const std::int32_t parameters = shim.GetNumParams();
    SteppedValues values;
    std::vector<std::uint8_t> payload(*parameterFormSize(parameters, 1));
    ASSERT_EQ(writeParameterForm(parameters, 1, 0, values, payload), payload.size());
    std::vector<std::uint8_t> chunk = stateChunkWith(payload);
    ASSERT_EQ(process.SetChunk(kStateChunkId, reinterpret_cast<SQemPlugInChunk*>(chunk.data())), 0);
    for (std::int32_t i = 0; i < parameters; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(shim.GetParameter(i), static_cast<float>(i % 7 + 1) / 8.0f);
      EXPECT_EQ(process.ControlAt(controlOfParameter(i))->GetHostValue(),
                hostlib::ValueToControl(shim.GetParameter(i), 0.0, 1.0));
    }

    // The controls chunk is the one of an instance whose controls the host set to those values.
    CWrapperKOVAProcess reference(edition.data, EMBERLINE_VST_DIR);
    for (std::int32_t i = 0; i < parameters; ++i)
      reference.SetControlValue(controlOfParameter(i), hostlib::ValueToControl(shim.GetParameter(i), 0.0, 1.0));
    EXPECT_EQ(payloadOf(fetchChunk(process, hostlib::kControlsChunkId)),
              payloadOf(fetchChunk(reference, hostlib::kControlsChunkId)));
  }
}

TEST(WrapperProcess, QuantumFromTheEngineWithinTheBuffers) {
  struct Case {
    intptr_t gestalt;  // 0: the engine does not answer
    int32_t engine;
    int32_t quantum;
  };
  const Case cases[] = {{0, 64, 32}, {1, 64, 64},       {1, 0, 32},         {1, -5, 32},
                        {1, 1, 1},   {1, 65536, 65536}, {1, 1 << 20, 65536}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.gestalt) + " " + std::to_string(c.engine));
    TmxTestSetGestaltValue(kGestaltQuantum, c.gestalt);
    TmxTestSetMaximumQuantum(c.engine);
    EXPECT_EQ(CWrapperProcess::GetMaxQuantum(), c.quantum);
  }
  TmxTestSetGestaltValue(kGestaltQuantum, 0);
  TmxTestSetMaximumQuantum(0);
}

TEST(WrapperProcess, InitialisingAProcessSwitchesTheViewsOff) {
  // A module the host did not open, whose views are on.
  hostlib::SetHostOpenMode(false);
  hostlib::SetViewsSuppressed(false);
  CWrapperKOVAProcess process(kEmberletAdapter, EMBERLINE_VST_DIR);
  EXPECT_EQ(process.CreateView(), nullptr);
  process.PreInit();
  // For the whole module: every process's views, not only this one's.
  EXPECT_TRUE(hostlib::AreViewsSuppressed());
}

}  // namespace
}  // namespace adapter
