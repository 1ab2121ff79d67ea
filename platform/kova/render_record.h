// What the host's real-time engine hands a render callback, as both sides lay it out: the engine
// (our host) fills these records and a module's library reads them.
#pragma once

#include <cstdint>

// Ports the engine renders per direction; a side-chain input takes one more slot.
inline constexpr int kKovaMaxRenderPorts = 48;
inline constexpr int kKovaMaxRenderSlots = 2 * kKovaMaxRenderPorts + 1;

// Pointer-sized fields: the custom-data block the plug-in published, then the addresses of the
// engine's buffer-pointer slots: one per input, the side-chain input's when there is one, then one
// per output.
struct SKovaRenderRecord {
  uintptr_t engineWord;
  void* customData;
  float** slots[kKovaMaxRenderSlots];
};

// The engine's context of one render call: the buffer of silence and the number of samples.
struct SKovaEngineContext {
  uintptr_t engineWord;
  float* silenceBuffer;
  int32_t sampleCount;
};

// Answers 0 when the instance rendered, else the number of outputs (which then point at silence).
using KovaRenderCallback = int16_t (*)(SKovaRenderRecord* record, SKovaEngineContext* context);
