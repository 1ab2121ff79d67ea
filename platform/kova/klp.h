// The host's DSP-card library (KLP) as a module sees it: the functions a module imports, the
// names it binds at run time with dlsym, and the host's card, DSP, shell and client records that
// descriptors point to. Which cards a machine has is the test control's (klp_test.h); with none,
// every list is empty.
#pragma once

#include <cstdint>

#include "platform/kova/kova_types.h"

constexpr const char* kKlpLibraryName = "libkova_klp.so";

// A DSP, card, shell or client descriptor of the host.
using KlpRef = void*;

// The host's records behind the descriptors. A module reads the fields the bound functions do not
// answer (sub-type, flag word, shell code, client creator) directly, as the host's own modules do.
struct KlpShellRecord {
  uint32_t id;
  int32_t standard;
  int32_t maxLocation;
  KovaHandle code;       // the DSP code as 24-bit words: {count, 0, words...}
  void* hostCodeHandler;
  KlpShellRecord* next;
};
struct KlpCardRecord;
struct KlpDSPRecord {
  int32_t cardType;
  int32_t subType;
  int32_t flags;         // bit 4: the DSP serves the host; bit 9: a 321 DSP
  uint8_t info[80];      // the DSP's information record, in the machine's byte order
  KlpCardRecord* card;
  int32_t indexOnCard;   // 0-based
  void* owner;           // the client that owns the DSP, null when free
  intptr_t ownerValue;
  KlpShellRecord* shell; // the shell loaded on the DSP
  uint32_t hostBits;
  KlpDSPRecord* next;
};
struct KlpCardRecord {
  int32_t type;
  int32_t subType;
  int32_t dspCount;
  KlpDSPRecord* firstDsp;
  void* client;
  intptr_t clientValue;
  KlpCardRecord* next;
};
struct KlpClientRecord {
  uint32_t creator;
  int32_t takesMessages;
  KlpClientRecord* next;
};
// Byte offset in the information record of the DSP's instruction cycles per second.
constexpr int kKlpInfoCyclesOffset = 32;

extern "C" {

KOVA_EXPORT int16_t InitSADriver();
KOVA_EXPORT int16_t GetCardList(KlpRef* first);
KOVA_EXPORT int16_t GetDSPList(KlpRef* first);
KOVA_EXPORT int16_t GetShellList(KlpRef* first);
KOVA_EXPORT int16_t GetClientList(KlpRef* first);
KOVA_EXPORT int16_t ResetDSP(KlpRef dsp);
KOVA_EXPORT int16_t KlpLoadShell(KlpRef dsp, KlpRef shellClient);
KOVA_EXPORT int16_t KlpSendMsg(KlpRef client, int32_t message, int32_t argumentSize, const void* argument);
KOVA_EXPORT int16_t KlpPrintf(const char* format, ...);

// The chip calls: each with the DSP descriptor first.
KOVA_EXPORT int16_t SGetXWord(KlpRef dsp, int32_t a, int32_t b);
KOVA_EXPORT int16_t SGetYWord(KlpRef dsp, int32_t a, int32_t b);
KOVA_EXPORT int16_t SGetPWord(KlpRef dsp, int32_t a, int32_t b);
KOVA_EXPORT int16_t SChangeXBits(KlpRef dsp, int32_t a, int32_t b, int32_t c);
KOVA_EXPORT int16_t SChangeYBits(KlpRef dsp, int32_t a, int32_t b, int32_t c);
KOVA_EXPORT int16_t SChangePBits(KlpRef dsp, int32_t a, int32_t b, int32_t c);
KOVA_EXPORT int16_t SExecute(KlpRef dsp, int32_t a);
KOVA_EXPORT int16_t SSetLeftRightBit(KlpRef dsp, int32_t a);
KOVA_EXPORT int16_t SGetControlLatch(KlpRef dsp, int32_t a);
KOVA_EXPORT int16_t SSetControlLatch(KlpRef dsp, int32_t a);
KOVA_EXPORT int16_t SInitShell(KlpRef dsp);
KOVA_EXPORT int16_t SStartShell(KlpRef dsp);
KOVA_EXPORT int16_t SPauseShell(KlpRef dsp);
KOVA_EXPORT int16_t SResumeShell(KlpRef dsp);
KOVA_EXPORT int16_t SSetInputDelay(KlpRef dsp, int32_t a);
KOVA_EXPORT int16_t SSetOutputDelay(KlpRef dsp, int32_t a);
KOVA_EXPORT int16_t SUpdateDSPPeripheral(KlpRef dsp);
KOVA_EXPORT int16_t SGetDSPCodeInfo(KlpRef dsp, int32_t a, void* b);

// Bound at run time by name. The host's names carry a calling-convention decoration ("@8")
// that means nothing here; the argument count it gave is kept in these signatures, every
// argument pointer-sized.
#define KOVA_KLP_BOUND_FUNCTIONS(X)                                                                                    \
  X(KlpIsDSP321, 2)                                                                                                    \
  X(KlpGetDSPCardIndex, 2) X(KlpIsTalvo, 2) X(KlpIsHXB2, 2) X(KlpGetCardTypeFromDSP, 2) X(KlpDSPToDriverType, 2)       \
      X(KlpGetNextDSP, 2) X(KlpGetDSPClient, 2) X(KlpGetDSPClientVal, 2) X(KlpSetDSPClientVal, 2) X(KlpGetDSPShell, 2) \
          X(KlpGetDSPInfoRecord, 2) X(KlpGetDSPCoreType, 2) X(KlpGetNextCard, 2) X(KlpGetCardClient, 2)                \
              X(KlpSetCardClient, 2) X(KlpGetCardClientVal, 2) X(KlpSetCardClientVal, 2) X(KlpGetCardType, 2)          \
                  X(KlpGetFirstDSPOnCard, 2) X(KlpGetNumDSPsOnCard, 2) X(KlpIsCardHXB2, 2) X(KlpDoHostCommand, 3)      \
                      X(KlpDoHostCommandOnEmptyHostPort, 3) X(KlpDoHostCommandWithDataList, 7) X(KlpWaitHostBit, 4)    \
                          X(KlpSendLo24of32, 3) X(KlpGetLo24ofS32, 3) X(KlpSendLo24of32Check, 4)                       \
                              X(KlpGetLo24ofS32Check, 4) X(KlpSetHostBit, 3) X(KlpGetHostBit, 3) X(KlpCreateShell, 1)  \
                                  X(KlpDestroyShell, 1) X(KlpGetShellClient, 2) X(KlpGetShellClientVal, 2)             \
                                      X(KlpSetShellID, 2) X(KlpGetShellID, 2) X(KlpSetShellIsStandard, 2)              \
                                          X(KlpSetShellMaxLocation, 2) X(KlpSetShellDSPCode, 2)                        \
                                              X(KlpShellDSPCodeIsNULL, 2) X(KlpSetShellHostCodeHandler, 2)

using KlpBound1 = int32_t (*)(intptr_t);
using KlpBound2 = int32_t (*)(intptr_t, intptr_t);
using KlpBound3 = int32_t (*)(intptr_t, intptr_t, intptr_t);
using KlpBound4 = int32_t (*)(intptr_t, intptr_t, intptr_t, intptr_t);
using KlpBound7 = int32_t (*)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);

}  // extern "C"
