// The VOQ Emberline2 plug-in library.
#include "editor/emberline_editor.h"
#include "effect/emberline2.h"
#include "platform/vst2/vstentry.h"

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
  return new emberline2::Emberline(audioMaster, [](effect::EmberlineEffect& effect) {
    return std::make_unique<emberline2::EmberlineEditor>(&effect);
  });
}
