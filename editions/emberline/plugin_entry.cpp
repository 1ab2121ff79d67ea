// The VOQ Emberline plug-in library.
#include "editions/emberline/emberline.h"
#include "editions/emberline/emberline_editor.h"
#include "platform/vst2/vstentry.h"

// Returns a new first-edition effect and hands it a factory that builds the first edition's editor
// for that same effect.
AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
  return new emberline::Emberline(audioMaster, [](effect::EmberlineEffect& effect) {
    return std::make_unique<emberline::EmberlineEditor>(&effect);
  });
}
