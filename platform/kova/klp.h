// The host's DSP-card library (KLP) as a module sees it: the functions a module imports, and the
// names it binds at run time with dlsym. This stand-in has no cards: every list is empty.
#pragma once

#include <cstdint>

#include "platform/kova/kova_types.h"

constexpr const char* kKlpLibraryName = "libkova_klp.so";

// A DSP, card, shell or client descriptor of the host.
using KlpRef = void*;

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
