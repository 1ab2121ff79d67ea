// The registry interface that host request 18 hands a module: three operations in this slot
// order, called by the module's older plug-in model. Notices are pointer-sized words.
#pragma once

#include <cstdint>

class IKovaObjectRegistry {
 public:
  virtual int32_t Register(void* object, int32_t kind) = 0;
  virtual int32_t Unregister(void* object) = 0;
  virtual int32_t Notify(void* object, const uintptr_t* words, int32_t count) = 0;

 protected:
  ~IKovaObjectRegistry() = default;
};
