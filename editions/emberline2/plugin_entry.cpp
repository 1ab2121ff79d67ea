// The VOQ Emberline2 plug-in library.
#include "editions/emberline2/emberline2.h"
#include "editions/emberline2/emberline2_editor.h"
#include "platform/vst2/vstentry.h"

// Returns a new full-edition effect and hands it a factory that builds the full edition's editor
// for that same effect.
AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
  return new emberline2::Emberline(audioMaster, [](effect::EmberlineEffect& effect) {
    return std::make_unique<emberline2::EmberlineEditor>(&effect);
  });
}
