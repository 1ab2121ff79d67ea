// Feeds arbitrary 'All ' payloads to the adapter's VST host: to a plug-in that keeps its programs as
// a chunk, to one that does not, and to both editions. Aborts when a payload the reader refuses
// reached the plug-in or was not handed back as it came, when a chunk payload reached it changed, or
// when a per-parameter payload selected a program or wrote a parameter the plug-in does not have.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "adapter/plugin_wrapper.h"
#include "adapter/state_chunk.h"
#include "tests/adapter/fake_plugin.h"
#include "tests/support/temp_settings.h"

namespace {

using adapter::CPluginWrapper;
using adapter::StatePayload;
using adaptertest::FakePlugin;

void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "adapter state fuzzer: %s\n", what);
  std::abort();
}

struct Edition {
  std::unique_ptr<CPluginWrapper> shim;
};

CPluginWrapper& edition(int which) {
  // The editions keep per-user settings; made first, the root outlives the plug-ins that write it.
  static const testsupport::TempSettingsRoot settings;
  static Edition editions[2];
  Edition& edition = editions[which];
  if (!edition.shim) {
    adapter::SetLoadFailureSink([](std::string_view, std::string_view) {});
    edition.shim = std::make_unique<CPluginWrapper>(0);
    edition.shim->SetLibraryFolder(EMBERLINE_VST_DIR);
    require(edition.shim->LoadPlugin(which == 0 ? "VOQ Emberline.so" : "VOQ Emberlet.so"), "edition loads");
    edition.shim->Resume();
  }
  return *edition.shim;
}

void fake(std::span<const std::uint8_t> payload, bool chunks, std::uint8_t shape) {
  const VstInt32 parameters = shape & 7;
  const VstInt32 programs = (shape >> 3) & 3;
  FakePlugin plugin(parameters, programs, effFlagsCanReplacing | (chunks ? effFlagsProgramChunks : 0));
  FakePlugin::next = &plugin;
  CPluginWrapper shim(0);
  require(shim.AttachEntry(&FakePlugin::fakeEntry), "fake attaches");
  const std::size_t before = plugin.requests.size();
  const VstInt32 program = plugin.program;
  const bool taken = shim.SetState(payload);
  const StatePayload read = adapter::readStatePayload(payload, chunks);
  require(taken == (read.kind != StatePayload::Kind::Refused), "the answer does not say whether it was refused");
  switch (read.kind) {
    case StatePayload::Kind::Refused: {
      // Read as a save reads it, to tell whether the user changed the plug-in; never written.
      require(!plugin.writtenSince(before) && plugin.program == program, "a refused payload reached the plug-in");
      std::vector<std::uint8_t> kept(static_cast<std::size_t>(shim.GetStateSize()));
      require(shim.GetState(kept) == payload.size() && std::equal(kept.begin(), kept.end(), payload.begin()),
              "a refused payload was not handed back as it came");
      break;
    }
    case StatePayload::Kind::Empty:
      require(plugin.requests.size() == before && plugin.setCalls.empty(), "an empty payload reached the plug-in");
      break;
    case StatePayload::Kind::Chunk:
      require(plugin.loadedChunk.size() == payload.size() - 8 &&
                  std::memcmp(plugin.loadedChunk.data(), payload.data(), plugin.loadedChunk.size()) == 0,
              "the chunk reached the plug-in changed");
      break;
    case StatePayload::Kind::Parameters:
      for (const auto& request : plugin.requests)
        if (request.opcode == effSetProgram)
          require(request.value >= 0 && request.value < programs, "a program outside the plug-in was selected");
      for (const auto& [index, value] : plugin.setCalls)
        require(index >= 0 && index < parameters, "a parameter outside the plug-in was written");
      break;
  }
  shim.UnloadPlugin();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t target = data[0] & 3;
  const std::uint8_t shape = data[1];
  const std::span<const std::uint8_t> payload(data + 2, size - 2);
  switch (target) {
    case 0: fake(payload, true, shape); break;
    case 1: fake(payload, false, shape); break;
    default: edition(target - 2).SetState(payload); break;
  }
  return 0;
}
