// The host's object registry, which the host hands a module through callback selector 18 (the
// request carries a pointer to the pointer that receives it). The older plug-in object model
// registers its objects with a kind, unregisters them and publishes notices of words.
#pragma once

#include <cstdint>

// Kinds of registered objects.
enum KovaObjectKind : int32_t {
  kKovaObjectPlugIn = 3,
  kKovaObjectInputPort = 4,
  kKovaObjectOutputPort = 5,
  kKovaObjectWorker = 7,
  kKovaObjectCustomData = 8,
};

class IKovaObjectRegistry {
 public:
  virtual int32_t Register(void* object, int32_t kind) = 0;
  virtual int32_t Unregister(void* object) = 0;
  // A notice: `count` pointer-sized words.
  virtual int32_t Notify(void* object, const uintptr_t* words, int32_t count) = 0;

 protected:
  ~IKovaObjectRegistry() = default;
};

// Callback selectors the library sends besides the record requests.
constexpr int16_t kHostRequestObjectRegistry = 18;
constexpr int16_t kHostRequestIdleNotice = 16;
