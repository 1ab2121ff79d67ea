#include "platform/vst2/vstentry.h"

#include <exception>

AEffect* vstPluginEntry(audioMasterCallback audioMaster) noexcept {
  if (audioMaster == nullptr) return nullptr;
  try {
    // A host that does not answer its version is not one we can work with.
    if (audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
    AudioEffect* effect = createEffectInstance(audioMaster);
    return effect != nullptr ? effect->getAeffect() : nullptr;
  } catch (...) {
    // Whatever failed during construction, the host gets no plug-in rather than an exception
    // crossing the C boundary.
    return nullptr;
  }
}

#define VST_EXPORT extern "C" __attribute__((visibility("default")))

VST_EXPORT AEffect* VSTPluginMain(audioMasterCallback audioMaster) { return vstPluginEntry(audioMaster); }

// Older hosts look for an export named "main". C++ cannot define a function of that name with this
// signature, so the symbol is given by an assembler label.
VST_EXPORT AEffect* vstPluginMainLegacy(audioMasterCallback audioMaster) __asm__("main");
VST_EXPORT AEffect* vstPluginMainLegacy(audioMasterCallback audioMaster) { return vstPluginEntry(audioMaster); }
