// Test control of the engine stand-in: switch services off, set versions and answers, and read
// what the module did (locks, SDS objects, registered procedures, dispatched tokens).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/kova/tmx.h"

extern "C" {

// Everything back to the defaults: every service on, mutex service version 2, no 'fshw' or
// 'vqta' answer, no registered procedures, the quantum export present and answering 0.
KOVA_EXPORT void TmxTestReset();

// A service switched off makes its gestalt answer an error and a null value.
KOVA_EXPORT void TmxTestSetServiceEnabled(uint32_t selector, bool enabled);
// The value gestalt answers for a selector without an interface of its own ('fshw', 'vqta', 'prec').
KOVA_EXPORT void TmxTestSetGestaltValue(uint32_t selector, intptr_t value);
KOVA_EXPORT void TmxTestSetMutexServiceVersion(int32_t version);
KOVA_EXPORT void TmxTestSetAlive(bool alive);
KOVA_EXPORT void TmxTestSetMaximumQuantum(int32_t quantum);

// Locks: the name a lock was created with ("" for unnamed), its owner's depth as seen from the
// calling thread, whether another thread owns it, and how often a thread unlocked a lock that it
// did not own (such an unlock is refused).
KOVA_EXPORT const char* TmxTestLockName(const TmxMutex* lock);
KOVA_EXPORT int32_t TmxTestLockDepth(const TmxMutex* lock);
KOVA_EXPORT bool TmxTestLockHeldByCaller(const TmxMutex* lock);
KOVA_EXPORT bool TmxTestLockHeldByOther(const TmxMutex* lock);
KOVA_EXPORT int32_t TmxTestForeignUnlockCount();
KOVA_EXPORT int32_t TmxTestLiveLockCount();
KOVA_EXPORT TmxMutex* TmxTestLastCreatedLock();

// SDS: live servers and objects (leak checks), reserved names.
KOVA_EXPORT int32_t TmxTestLiveServerCount();
KOVA_EXPORT int32_t TmxTestLiveObjectCount();
KOVA_EXPORT int32_t TmxTestReservedNameCount();
KOVA_EXPORT const char* TmxTestReservedName(int32_t id);

// The procedures a module registered through SetPlugInOpenAndCloseProcs (null when none).
KOVA_EXPORT KovaOpenProc TmxTestOpenProc();
KOVA_EXPORT KovaCloseProc TmxTestCloseProc();

}  // extern "C"

// Tokens a module dispatched, in order (copies of the records).
KOVA_EXPORT std::vector<std::vector<uint8_t>> TmxTestDispatchedTokens();
// The same, handed over and forgotten: the engine's side takes what arrived since it last took,
// so the list stays as short as what is still unanswered.
KOVA_EXPORT std::vector<std::vector<uint8_t>> TmxTestTakeDispatchedTokens();
// Queues a token for a task: the module's next QemSDSGetTokenAndTaskVal on that task fetches it.
KOVA_EXPORT void TmxTestQueueToken(QemRef task, const std::vector<uint8_t>& token, void* taskValue);

// Direct MIDI clients in the order they registered; `registered` turns false when let go.
struct TmxDirectMIDIClient {
  int32_t client;
  void* owner;
  SQemPlugInSpec spec;
  int32_t flags;
  bool registered;
};
KOVA_EXPORT std::vector<TmxDirectMIDIClient> TmxTestDirectMIDIClients();
