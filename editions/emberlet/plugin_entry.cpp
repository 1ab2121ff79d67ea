// The VOQ Emberlet plug-in library.
#include "editions/emberlet/emberlet.h"
#include "editions/emberlet/emberlet_editor.h"
#include "platform/vst2/vstentry.h"

// Each call makes a new Emberlet, whose factory builds an EmberlineEditor for that effect when
// asked.
AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
  return new emberlet::Emberlet(
      audioMaster, [](emberlet::Emberlet& effect) { return std::make_unique<emberlet::EmberlineEditor>(&effect); });
}
