// Plug-in libraries that a host must refuse, one per build variant:
//   ADAPTER_FAKE_NO_ENTRY        exports neither "main" nor "Main";
//   ADAPTER_FAKE_NULL_RECORD     "Main" answers no plug-in;
//   ADAPTER_FAKE_NULL_DISPATCHER "main" answers a record without a dispatcher;
//   ADAPTER_FAKE_BAD_MAGIC       "main" answers a record of another kind.
#include "platform/vst2/aeffect.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

#if defined(ADAPTER_FAKE_NO_ENTRY)
FAKE_EXPORT int notAnEntry() {
  return 0;
}
#elif defined(ADAPTER_FAKE_NULL_RECORD)
FAKE_EXPORT AEffect* Main(audioMasterCallback) {
  return nullptr;
}
#else
namespace {

[[maybe_unused]] VstIntPtr dispatch(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) {
  return 0;
}

AEffect record{};

}  // namespace

FAKE_EXPORT AEffect* fakeEntry(audioMasterCallback) __asm__("main");
FAKE_EXPORT AEffect* fakeEntry(audioMasterCallback) {
#if defined(ADAPTER_FAKE_NULL_DISPATCHER)
  record.magic = kEffectMagic;
  record.dispatcher = nullptr;
#else
  record.magic = fourCharCode('N', 'o', 'p', 'e');
  record.dispatcher = &dispatch;
#endif
  return &record;
}
#endif
