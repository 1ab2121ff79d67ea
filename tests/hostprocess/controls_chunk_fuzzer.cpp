// Feeds arbitrary bytes to the typed chunk parser and, as a controls chunk, to an effect process.
// Aborts when the parser reads past the bytes it was given (AddressSanitizer), when a refused
// chunk changed any control, when an accepted one left a control at a value it cannot save and
// restore exactly, when the master bypass moved, or when the comparison's "equal" disagrees with
// what setting the chunk changed.
//
// Input: 24 bytes of starting control values (one 32-bit value per control after the bypass),
// then the chunk payload; the parser also reads the whole input as a chunk with its own header.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hostlib/process/chunk_data_parser.h"
#include "tests/hostprocess/test_effect.h"

namespace {

using namespace hostlib;
using namespace hostprocesstest;

constexpr size_t kStartBytes = 4 * (kControlCount - 1);

void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "controls chunk fuzzer: %s\n", what);
  std::abort();
}

// What each control shows, the bypass left out: what a chunk comparison goes by.
std::vector<std::string> shownTexts(CProcess& process) {
  std::vector<std::string> texts;
  for (int32_t i = kGain; i <= process.ControlCount(); ++i) {
    char text[256];
    process.ControlAt(i)->ValueToText(text, 255, process.ControlAt(i)->GetHostValue());
    texts.emplace_back(text);
  }
  return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    // The whole input as a chunk whose size field says whatever the input says.
    std::vector<uint8_t> exact(data, data + size);
    ChunkDataParser parser;
    parser.Read(exact.data(), exact.size());
    for (size_t i = 0; i < parser.GetNumEntries(); ++i)
      require(parser.GetType(i) >= ChunkDataParser::kFloat && parser.GetType(i) <= ChunkDataParser::kShort,
              "an entry of no known type");
  }
  if (size < kStartBytes) return 0;

  TestEffect effect;
  effect.Init();
  for (int32_t i = kGain; i <= kControlCount; ++i) {
    int32_t value;
    std::memcpy(&value, data + 4 * (i - kGain), 4);
    effect.SetControlValue(i, value);
  }
  const auto before = HostValues(effect);
  const auto shownBefore = shownTexts(effect);

  std::vector<uint8_t> chunk(kChunkHeaderBytes, 0);
  chunk.insert(chunk.end(), data + kStartBytes, data + size);
  auto* header = reinterpret_cast<SQemPlugInChunk*>(chunk.data());
  header->totalSize = static_cast<uint32_t>(chunk.size());
  header->chunkId = kControlsChunkId;

  ChunkDataParser judge;
  const bool accepted = judge.Read(chunk.data(), chunk.size()) && judge.GetNumEntries() > 0;
  uint8_t equal = 0;
  effect.CompareChunk(header, &equal);
  require(effect.SetChunk(kControlsChunkId, header) == 0, "controls chunk answered an error");
  const auto after = HostValues(effect);
  // The comparison matches entries to controls as setting does: equal exactly when nothing shown changed.
  require((equal != 0) == (shownTexts(effect) == shownBefore), "the comparison disagrees with the chunk it compared");
  require(after[kBypass - 1] == before[kBypass - 1], "the master bypass moved");
  if (!accepted) {
    require(after == before, "a refused chunk changed a control");
    return 0;
  }

  // Whatever was applied must save and restore: a second instance takes this one's values from
  // its chunk, bit for bit.
  for (int32_t i = kGain; i <= kControlCount; ++i) {
    if (const auto* continuous = dynamic_cast<const CPluginControl_Continuous*>(effect.ControlAt(i)))
      require(std::isfinite(continuous->GetCurrentDouble()), "a control holds a value that is not finite");
  }
  auto saved = ChunkOf(effect);
  require(!saved.empty(), "own chunk not written");
  TestEffect copy;
  copy.Init();
  require(SetControlsChunk(copy, saved) == 0, "own chunk refused");
  const auto restored = HostValues(copy);
  for (int32_t i = kGain; i <= kControlCount; ++i) {
    if (const auto* discrete = dynamic_cast<const CPluginControl_Discrete*>(effect.ControlAt(i))) {
      require(discrete->GetCurrentIndex() ==
                  static_cast<const CPluginControl_Discrete*>(copy.ControlAt(i))->GetCurrentIndex(),
              "a saved index did not come back");
    } else {
      require(restored[i - 1] == after[i - 1], "a saved value did not come back");
    }
  }
  copy.Uninit();
  effect.Uninit();
  return 0;
}
