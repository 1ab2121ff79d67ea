// The group of a module: owns the process types, finds the type a host call names, counts live
// instances, owns the group lock and runs the shared-data server while instances live.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "hostlib/core/macro_tools.h"
#include "hostlib/core/process_group_interface.h"
#include "platform/kova/object_registry.h"
#include "platform/kova/tmx.h"

namespace hostlib {

class CProcessType;

#define HOSTLIB_DECLARE_GROUP_ROUTE_P(Op, params) int32_t Op params override;
#define HOSTLIB_DECLARE_GROUP_ROUTE_T HOSTLIB_DECLARE_GROUP_ROUTE_P
#define HOSTLIB_DECLARE_GROUP_ROUTE_PX(Op, params)
#define HOSTLIB_DECLARE_GROUP_ROUTE_TX(Op, params)
#define HOSTLIB_DECLARE_GROUP_ROUTE_G(Op, params)
#define HOSTLIB_DECLARE_GROUP_ROUTE_B(Op, params)
#define HOSTLIB_DECLARE_GROUP_ROUTE_N(Op, params)
#define HOSTLIB_DECLARE_GROUP_ROUTE_PR(Op, params)
#define HOSTLIB_DECLARE_GROUP_ROUTE(number, Entry, Op, route, lock, kind, dflt, params, args) \
  HOSTLIB_DECLARE_GROUP_ROUTE_##route(Op, params)

class CProcessGroup : public CProcessGroupInterface {
 public:
  // Thrown when a type cannot be registered.
  struct AddProcessTypeEx {};

  CProcessGroup();
  ~CProcessGroup() override;

  int32_t Init() override;

  KOVA_SELECTORS(HOSTLIB_DECLARE_GROUP_ROUTE)

  // Own logic.
  int32_t GetTypeName(uint32_t t, int16_t n, uint8_t* name) override;
  int32_t CreateInstance(uint32_t t, int32_t* instance) override;
  int32_t DeleteInstance(uint32_t t, int32_t i) override;
  int32_t QueryCapability(uint32_t t, int32_t query, int32_t* answer) override;
  int32_t GetInfoString(uint32_t t, int32_t i, int32_t key, uint8_t* text) override;
  int32_t Selector36(int32_t* outA, int32_t* outB, uint32_t t, int32_t i, int32_t extra) override;
  int32_t Selector37(int32_t* outA, int32_t* outB, uint32_t t, int32_t i, int32_t extra) override;
  int32_t GetTypeStemFormats(uint32_t t, SQemPlugInStemFormats* formats) override;
  int32_t GetTypeCount() override;
  int32_t Selector73(uint32_t t, int32_t i, int32_t a, int32_t* result) override;
  int32_t Selector74(uint32_t t, int32_t i, int32_t a, int32_t* result) override;
  int32_t EnableTypesOfKind(int32_t kind) override;

  // Broadcasts to every type (and through them to every instance): every type is called, the
  // first non-zero result is answered.
  int32_t SetSampleRate(int32_t rate) override;
  int32_t Selector125(int32_t value) override;
  int32_t SetTimeCodeInfo(SQemTimeCodeInfo* info) override;
  int32_t Selector16(int32_t value) override;
  int32_t Selector18(int32_t value) override;
  int32_t Selector69(KovaFlagArg on) override;
  int32_t Selector72(KovaFlagArg on) override;
  int32_t SetAuxValue(int32_t a, int32_t b) override;

  int32_t EnterLock() override;
  bool TryEnterLock() override;
  int32_t LeaveLock() override;
  int32_t LockDepth() const override;

  virtual int32_t CreateLock();
  virtual void DeleteLock();
  virtual void ReleaseAllInstances();
  virtual int32_t CreateSDSServer();
  virtual void DeleteSDSServer();
  virtual void CreateProcessTypes() {}
  virtual void OrderTypesByEnabled();
  virtual void AssignTypeIndices();
  virtual void DeleteAllTypes();
  virtual CProcessType* GetTypeOrThrow(uint32_t typeCode);
  virtual CProcessType* FindType(uint32_t typeCode);
  // The product name that fits n characters, as a length-prefixed string into out.
  virtual int32_t GetGroupNameC(uint8_t* out, int16_t n) = 0;

  void AddProcessType(CProcessType* type);
  CProcessType* GetTypeByIndexOrThrow(int32_t index);
  int16_t GetTypeIndexOfCode(uint32_t typeCode);

  int32_t LiveInstances() const noexcept { return liveInstances; }
  TmxMutex* Lock() const noexcept { return lock; }
  // The registered types in their current order (visible first).
  std::vector<CProcessType*> Types() const;

  // The host's object registry, asked once through callback selector 18; null without one.
  IKovaObjectRegistry* GetObjectRegistry();
  int32_t ObjectRegistryRegister(void* object, int32_t kind);
  int32_t ObjectRegistryUnregister(void* object);
  int32_t ObjectRegistryNotify(void* object, const uintptr_t* words, int32_t count);

 protected:
  // Hooks that answer 0 here.
  int32_t PreCreateInstance() { return 0; }
  int32_t ViewPreCheck() { return 0; }

  std::vector<CProcessType*>* types = nullptr;
  int32_t liveInstances = 0;
  int32_t reserved = 0;
  TmxMutex* lock = nullptr;

 private:
  bool OwnsLock() const noexcept;

  std::atomic<int32_t> depth{0};
  std::atomic<std::thread::id> owner{};
  int16_t rememberedResFile = 0;
  bool enteredResFile = false;
  IKovaObjectRegistry* objectRegistry = nullptr;
  bool objectRegistryAsked = false;
};

// The host mutex service (gestalt 'pisi'), asked once per group life; null when the host has
// none.
ITmxMutexService* GetHostMutexService();
void ForgetHostMutexService();

// For the DSP-card layer: forwards to the module group's GetGroupInfo; -7026 as the unsigned
// 16-bit value 58510 when no group exists.
int32_t GroupInfoEntry(void* object, int16_t request, void* out);

}  // namespace hostlib
