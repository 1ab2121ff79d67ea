#include "platform/kovahost/realtime_engine.h"

#include <algorithm>

namespace kovahost {

namespace {

// One engine call's hold on the custom-data block: taken before the record reaches the module.
class BlockHold {
 public:
  explicit BlockHold(CustomDataBlock* block) noexcept : block(block), held(block == nullptr || block->enter()) {}
  ~BlockHold() {
    if (block != nullptr && held) block->leave();
  }
  BlockHold(const BlockHold&) = delete;
  BlockHold& operator=(const BlockHold&) = delete;

  bool mayCall() const noexcept { return held; }

 private:
  CustomDataBlock* block;
  bool held;
};

}  // namespace

RealtimeEngine::RealtimeEngine(const PublishedPlugIn& plugIn, int32_t frames)
    : callback(reinterpret_cast<KovaRenderCallback>(plugIn.renderCallback)),
      customDataBlock(plugIn.customDataBlock),
      customData(plugIn.customData),
      inputPorts(std::clamp(plugIn.inputPorts, 0, kKovaMaxRenderPorts + 1)),
      outputPorts(std::clamp(plugIn.outputPorts, 0, kKovaMaxRenderPorts)),
      blockFrames(std::max(frames, 1)),
      silence(static_cast<std::size_t>(blockFrames), 0.0f),
      slotValues(static_cast<std::size_t>(inputPorts + outputPorts), nullptr) {
  if (inputPorts + outputPorts > kKovaMaxRenderSlots) outputPorts = kKovaMaxRenderSlots - inputPorts;
  record.customData = customData;
  for (std::size_t slot = 0; slot < slotValues.size() && slot < std::size(record.slots); ++slot)
    record.slots[slot] = &slotValues[slot];
  context.silenceBuffer = silence.data();
  context.sampleCount = blockFrames;
}

int16_t RealtimeEngine::render(std::span<const float* const> in, std::span<float* const> out) {
  if (callback == nullptr) return static_cast<int16_t>(outputPorts);
  const BlockHold hold(customDataBlock.get());
  if (!hold.mayCall()) {
    for (float* target : out.first(std::min(out.size(), static_cast<std::size_t>(outputPorts))))
      if (target != nullptr) std::fill(target, target + blockFrames, 0.0f);
    return static_cast<int16_t>(outputPorts);
  }
  // The silence buffer is the engine's; a module that wrote into it must not leak into the next call.
  std::fill(silence.begin(), silence.end(), 0.0f);
  for (int32_t port = 0; port < inputPorts; ++port) {
    const bool given = static_cast<std::size_t>(port) < in.size() && in[static_cast<std::size_t>(port)] != nullptr;
    slotValues[static_cast<std::size_t>(port)] =
        given ? const_cast<float*>(in[static_cast<std::size_t>(port)]) : silence.data();
  }
  for (int32_t port = 0; port < outputPorts; ++port)
    slotValues[static_cast<std::size_t>(inputPorts + port)] =
        static_cast<std::size_t>(port) < out.size() ? out[static_cast<std::size_t>(port)] : nullptr;
  const int16_t result = callback(&record, &context);
  for (int32_t port = 0; port < outputPorts && static_cast<std::size_t>(port) < out.size(); ++port) {
    float* rendered = slotValues[static_cast<std::size_t>(inputPorts + port)];
    float* target = out[static_cast<std::size_t>(port)];
    // A slot the module pointed elsewhere (the engine's silence after a failed render) is heard
    // as silence; the host never reads through a pointer the module made up.
    if (target != nullptr && rendered != target) std::fill(target, target + blockFrames, 0.0f);
  }
  return result;
}

}  // namespace kovahost
