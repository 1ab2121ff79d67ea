// Feeds arbitrary bytes to the typed chunk parser and, as a controls chunk, to an effect process.
// Aborts when the parser reads past the bytes it was given (AddressSanitizer), when a refused
// chunk changed any control, when an accepted one left a control at a value it cannot save and
// restore, or when the master bypass moved.
//
// Input: 24 bytes of starting control values (one 32-bit value per control after the bypass),
// then the chunk payload; the parser also reads the whole input as a chunk with its own header.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

std::vector<int32_t> hostValues(CProcess& process) {
  std::vector<int32_t> values;
  for (int32_t i = 1; i <= process.ControlCount(); ++i) values.push_back(process.ControlAt(i)->GetHostValue());
  return values;
}

std::vector<uint8_t> savedChunk(CEffectProcess& process) {
  int32_t size = 0;
  process.GetChunkSize(kControlsChunkId, &size);
  std::vector<uint8_t> chunk(static_cast<size_t>(size), 0);
  require(process.GetChunk(kControlsChunkId, reinterpret_cast<SQemPlugInChunk*>(chunk.data())) == 0,
          "own chunk not written");
  return chunk;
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
  const auto before = hostValues(effect);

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
  const auto after = hostValues(effect);
  require(after[kBypass - 1] == before[kBypass - 1], "the master bypass moved");
  if (!accepted) {
    require(after == before, "a refused chunk changed a control");
    return 0;
  }

  // Whatever was applied must save and restore: the values a second instance takes from this
  // one's chunk are this one's, up to the last bit of the truncating laws.
  for (int32_t i = kGain; i <= kControlCount; ++i) {
    if (const auto* continuous = dynamic_cast<const CPluginControl_Continuous*>(effect.ControlAt(i)))
      require(std::isfinite(continuous->GetCurrentDouble()), "a control holds a value that is not finite");
  }
  auto saved = savedChunk(effect);
  TestEffect copy;
  copy.Init();
  require(copy.SetChunk(kControlsChunkId, reinterpret_cast<SQemPlugInChunk*>(saved.data())) == 0, "own chunk refused");
  for (int32_t i = kGain; i <= kControlCount; ++i) {
    const CPluginControl* original = effect.ControlAt(i);
    const CPluginControl* restored = copy.ControlAt(i);
    if (const auto* discrete = dynamic_cast<const CPluginControl_Discrete*>(original)) {
      require(discrete->GetCurrentIndex() == static_cast<const CPluginControl_Discrete*>(restored)->GetCurrentIndex(),
              "a saved index did not come back");
    } else {
      const auto* continuous = static_cast<const CPluginControl_Continuous*>(original);
      const double range = std::fabs(continuous->GetMax() - continuous->GetMin());
      const double back = static_cast<const CPluginControl_Continuous*>(restored)->GetCurrentDouble();
      require(std::fabs(back - continuous->GetCurrentDouble()) <= 1e-6 * range, "a saved value did not come back");
    }
  }
  copy.Uninit();
  effect.Uninit();
  return 0;
}
