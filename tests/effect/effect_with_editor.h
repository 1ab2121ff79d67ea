// An edition's effect made with a test editor of the caller's, started at a given rate, for tests that
// reach into the effect from inside an editor call.
#pragma once

#include <memory>

#include "platform/vst2/aeffeditor.h"

namespace effecttest {

inline VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
  return opcode == audioMasterVersion ? kVstVersion : 0;
}

template <class EffectBase, class Editor>
struct EffectWithEditor {
  std::unique_ptr<EffectBase> effect;
  Editor* editor = nullptr;  // owned by the effect
};

template <class Effect, class EffectBase, class Editor>
EffectWithEditor<EffectBase, Editor> makeEffectWithEditor(float sampleRate) {
  EffectWithEditor<EffectBase, Editor> built;
  built.effect = std::make_unique<Effect>(quietHost, [&built](auto& effect) -> std::unique_ptr<AEffEditor> {
    auto editor = std::make_unique<Editor>(&effect);
    built.editor = editor.get();
    return editor;
  });
  built.effect->setSampleRate(sampleRate);
  built.effect->resume();
  return built;
}

}  // namespace effecttest
