// The host's real-time engine for one published instance: every call hands the instance's render
// callback a render record (the custom-data block and the addresses of the buffer-pointer slots)
// and an engine context (silence and the sample count), as the host's audio thread does. Once the
// module withdraws the custom-data block (it deletes the instance), calls no longer reach it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/kova/render_record.h"
#include "platform/kovahost/object_registry.h"

namespace kovahost {

class RealtimeEngine {
 public:
  // `frames` is what the engine tells the callback it renders per call; a module that does not
  // take the engine's count renders its own fixed count, which `frames` must then be.
  RealtimeEngine(const PublishedPlugIn& plugIn, int32_t frames);

  int32_t frames() const { return blockFrames; }
  int32_t inputs() const { return inputPorts; }
  int32_t outputs() const { return outputPorts; }

  // One engine call: inputs and outputs hold `frames` samples per port (missing inputs read
  // silence). Answers the callback's result; outputs the callback left pointing at the engine's
  // silence are filled with silence. After the instance is gone, every output is silence and the
  // answer is the number of outputs, as for a render that could not run. Allocates nothing.
  int16_t render(std::span<const float* const> in, std::span<float* const> out);

 private:
  KovaRenderCallback callback;
  std::shared_ptr<CustomDataBlock> customDataBlock;  // kept while this engine may read it
  void* customData;
  int32_t inputPorts;
  int32_t outputPorts;
  int32_t blockFrames;
  std::vector<float> silence;
  std::vector<float*> slotValues;
  SKovaRenderRecord record{};
  SKovaEngineContext context{};
};

}  // namespace kovahost
