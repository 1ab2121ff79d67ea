// The KOVA host's system-extension library (ZellExt). The host's modules import it by ordinal;
// here every ordinal is a named C function, and the ordinal of each is kept in the library's
// ordinal table (zellext_trace.h), which also records every call in order for the tests.
// The drawing, text, colour, region and event ordinals of the views live in zellext_draw*.h.
#pragma once

#include <cstdint>

#include "platform/kova/kova_types.h"

// A file specification of the host: the path as a length-prefixed string.
struct ZxFileSpec {
  uint8_t path[256];
};

// Called by the path form of opening a resource file for every resource, to fix its byte order.
using ZxByteOrderProc = void (*)(uint32_t type, int16_t id, KovaHandle data);

extern "C" {

// Memory handles.
KOVA_EXPORT KovaHandle ZxNewHandle(int32_t size);        // 383; null when memory is exhausted
KOVA_EXPORT void ZxHLock(KovaHandle handle);             // 5001
KOVA_EXPORT void ZxHUnlock(KovaHandle handle);           // 5002
KOVA_EXPORT void ZxDisposeHandle(KovaHandle handle);     // 250
KOVA_EXPORT void ZxHMarkRequest(KovaHandle handle);      // 6057
KOVA_EXPORT int32_t ZxGetHandleSize(KovaHandle handle);  // 301

// Resource files. Reference numbers are positive; 0 is the host's own (empty) file.
KOVA_EXPORT int16_t ZxCurResFile();                                               // 238
KOVA_EXPORT int16_t ZxFSpOpenResFile(const ZxFileSpec* spec, int8_t permission);  // 961; -1 on failure
KOVA_EXPORT void ZxUseResFile(int16_t refNum);                                    // 532
KOVA_EXPORT void ZxCloseResFile(int16_t refNum);                                  // 229
KOVA_EXPORT int16_t ZxOpenResFileByPath(const char* path, ZxByteOrderProc fix);   // 6562; -1 on failure
KOVA_EXPORT void ZxCloseResFileByPath(int16_t refNum);                            // 6563
KOVA_EXPORT int16_t ZxMakeFileSpec(const uint8_t* path, ZxFileSpec* spec);        // 955

// Resources. Handles from these are resource handles until detached.
KOVA_EXPORT KovaHandle ZxGet1NamedResource(uint32_t type, const uint8_t* name);                  // 289
KOVA_EXPORT void ZxGetResInfo(KovaHandle resource, int16_t* id, uint32_t* type, uint8_t* name);  // 316
KOVA_EXPORT void ZxReleaseResource(KovaHandle resource);                                         // 455
KOVA_EXPORT int16_t ZxCount1Resources(uint32_t type);                                            // 235
KOVA_EXPORT KovaHandle ZxGet1IndResource(uint32_t type, int16_t index);                          // 288
KOVA_EXPORT void ZxDetachResource(KovaHandle resource);                                          // 242
KOVA_EXPORT KovaHandle ZxGetResource(uint32_t type, int16_t id);                                 // 290
KOVA_EXPORT void ZxGetIndString(uint8_t* out, int16_t listId, int16_t index);                    // 302
KOVA_EXPORT int16_t ZxResError();                                                                // 719
KOVA_EXPORT int16_t ZxMemError();                                                                // 586

// Time, events, keys.
KOVA_EXPORT uint32_t ZxTickCount();                                     // 521; 1/60 s
KOVA_EXPORT int16_t ZxGetNextEvent(uint16_t mask, EventRecord* event);  // 267
KOVA_EXPORT void ZxGetKeys(uint8_t keyMap[16]);                         // 305
KOVA_EXPORT uint64_t ZxMicroseconds();                                  // 6526

// Numbers and strings.
KOVA_EXPORT void ZxNumToString(int32_t value, uint8_t* out);  // 389; length-prefixed, "-" first
KOVA_EXPORT double ZxFixedToDouble(int32_t value);            // 1244; a 16.16 fixed-point host number
KOVA_EXPORT void ZxC2PStr(char* buffer);                      // 7186; in place
KOVA_EXPORT void ZxP2CStr(uint8_t* buffer);                   // 7187; in place

// Diagnostics and host objects.
KOVA_EXPORT void ZxDebugStr(const uint8_t* message);      // 239
KOVA_EXPORT void* ZxScratchArea();                        // 6500; 32 bytes
KOVA_EXPORT void* ZxNewRgn();                             // 387
KOVA_EXPORT void ZxSetClip(void* region);                 // 465
KOVA_EXPORT void ZxDisposeRgn(void* region);              // 248
KOVA_EXPORT int32_t ZxObjectCall582(void* object);        // 582
KOVA_EXPORT int16_t ZxIsValidObject(void* object);        // 982
KOVA_EXPORT int32_t ZxObjectCall983(void* object);        // 983
KOVA_EXPORT void ZxReleaseObject(void* object);           // 985
KOVA_EXPORT void* ZxGetNativeWindow(OpaqueGrafPtr port);  // 7

// The system's message box, in which a module tells the user what went wrong: the caption (left out
// when empty) and the text on a line of standard error, and kept for the host (ZxTestShownMessages).
KOVA_EXPORT void ZxShowMessage(const char* caption, const char* text);

}  // extern "C"
