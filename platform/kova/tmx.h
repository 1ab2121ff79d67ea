// The KOVA host's engine library (TMX) as a module sees it: gestalt queries, the mutex service,
// the shared-data service (SDS), connections of talkers and listeners, plug-in specifications and
// the exports that a module looks up by name.
#pragma once

#include <cstdint>

#include "platform/kova/kova_types.h"

// Gestalt selectors the library asks.
constexpr uint32_t kGestaltMutexService = KovaFourCC("pisi");
constexpr uint32_t kGestaltSharedData = KovaFourCC("hsds");
constexpr uint32_t kGestaltConnections = KovaFourCC("cmvc");
constexpr uint32_t kGestaltPrecQuery = KovaFourCC("prec");
constexpr uint32_t kGestaltQuantum = KovaFourCC("vqta");
constexpr uint32_t kGestaltHostRequestForm = KovaFourCC("fshw");

// The file name of the engine library and the exports looked up in it by name. The host's own
// names carry a calling-convention decoration that has no meaning here, so it is left off.
constexpr const char* kTmxLibraryName = "libkova_tmx.so";
constexpr const char* kTmxOpenCloseExport = "SetPlugInOpenAndCloseProcs";
constexpr const char* kTmxMaxQuantumExport = "QemGetMaximumKOVAQuantum";
constexpr const char* kTmxComponentExport = "QemGetTMXIZRBUnknown";

struct TmxMutex;

// The host's recursive mutex service, reached through gestalt 'pisi'. Slot order: version, create
// unnamed lock, delete lock, lock, try-lock, unlock, create named lock.
class ITmxMutexService {
 public:
  virtual int32_t Version() = 0;
  virtual TmxMutex* CreateLock() = 0;
  virtual void DeleteLock(TmxMutex* lock) = 0;
  virtual int32_t Lock(TmxMutex* lock) = 0;
  virtual bool TryLock(TmxMutex* lock) = 0;
  virtual int32_t Unlock(TmxMutex* lock) = 0;
  virtual TmxMutex* CreateNamedLock(const char* name) = 0;

 protected:
  ~ITmxMutexService() = default;
};

// Handles of SDS servers, types, objects and listeners.
using QemRef = void*;

// The SDS token record a process sends and receives; see the process base for its fields. The
// record size is the 16-bit word at byte 36.
constexpr int kSdsTokenMaxBytes = 64;

using KovaOpenProc = int32_t (*)();
using KovaCloseProc = void (*)();

extern "C" {

// 0 with a non-zero value when the service exists; the value is pointer-sized because some
// services answer an interface pointer.
KOVA_EXPORT int32_t QemGestalt(uint32_t selector, intptr_t* value);

KOVA_EXPORT int32_t QemIsAlive();
KOVA_EXPORT int32_t QemNewServer(QemRef* server);
KOVA_EXPORT int32_t QemFindStandardType(QemRef server, int32_t standardType, QemRef* type);
KOVA_EXPORT int32_t QemNewObject(QemRef server, QemRef type, QemRef* object);
KOVA_EXPORT int32_t QemDelete(QemRef ref);

KOVA_EXPORT int32_t QemSDSReserveName(int32_t parentId, const char* name, int32_t* id);
KOVA_EXPORT int32_t QemSDSFreeName(int32_t id);
KOVA_EXPORT int32_t QemSDSGetNameId(int32_t parentId, const char* name, int32_t* id);
// Fetches the next token for the task with the task value of the listener it reached; 0 with a
// null token when none waits.
KOVA_EXPORT int32_t QemSDSGetTokenAndTaskVal(QemRef task, uint8_t** token, void** taskValue);
KOVA_EXPORT int32_t QemSDSDispatchToken(const uint8_t* token);
KOVA_EXPORT int32_t QemSDSDoneWithToken(uint8_t* token);
KOVA_EXPORT int32_t QemSDSSetListenerName(QemRef listener, int32_t nameId, int32_t zero);
KOVA_EXPORT int32_t QemSDSSetListenerType(QemRef listener, uint32_t type);
KOVA_EXPORT int32_t QemSDSSetListenerSubtype(QemRef listener, uint32_t subtype);
KOVA_EXPORT int32_t QemSDSSetListenerGoal(QemRef listener, int32_t goal);
KOVA_EXPORT int32_t QemSDSSetListenerCritical(QemRef listener, int32_t critical);
KOVA_EXPORT int32_t QemSDSSetListenerLatest(QemRef listener, int32_t latest);
KOVA_EXPORT int32_t QemSDSSetListenerTaskVal(QemRef listener, void* taskValue);
KOVA_EXPORT int32_t QemSDSSetListenerTask(QemRef listener, QemRef task);
KOVA_EXPORT int32_t QemSDSSetListenerProtocol(QemRef listener, uint32_t protocol);
KOVA_EXPORT int32_t QemSDSSetListenerManufacturer(QemRef listener, uint32_t manufacturer);
KOVA_EXPORT int32_t QemPersonalityDoIdle();

KOVA_EXPORT int32_t QemPrepareForConnections(int32_t zero, int32_t begin);
KOVA_EXPORT int32_t QemPrepareForConnectionsStatus(int32_t zero);
KOVA_EXPORT int32_t QemDeactivateTalker(const SQemPlugInSpec* spec, int32_t output);
KOVA_EXPORT int32_t QemReactivateTalker(const SQemPlugInSpec* spec, int32_t output);
KOVA_EXPORT int32_t QemDeactivateListener(const SQemPlugInSpec* spec, int32_t input);
KOVA_EXPORT int32_t QemReactivateListener(const SQemPlugInSpec* spec, int32_t input);
KOVA_EXPORT int32_t QemCreatePlugInSpec(uint32_t manufacturer, uint32_t product, uint32_t type, SQemPlugInSpec* spec);

KOVA_EXPORT int32_t QemRegisterDirectMIDIClient(int32_t client, void* owner, const SQemPlugInSpec* spec, int32_t flags);
KOVA_EXPORT int32_t QemUnRegisterDirectMIDIClient(int32_t client);

// Looked up by name (dlsym) by the module.
KOVA_EXPORT void SetPlugInOpenAndCloseProcs(KovaOpenProc open, KovaCloseProc close);
KOVA_EXPORT int32_t QemGetMaximumKOVAQuantum();
KOVA_EXPORT int32_t QemGetTMXIZRBUnknown(IZRBUnknown** out);

}  // extern "C"
