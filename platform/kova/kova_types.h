// The records and scalar types that cross between the KOVA host, its libraries and a module.
// The host was built where `long` is 32 bits; here it is int32_t everywhere (a C `long` is 64-bit
// on this platform and must never appear in an interface). Records that carry pointers use
// pointer-sized fields; stored formats (chunk headers and payloads) keep their 32-bit layout.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__GNUC__)
#define KOVA_EXPORT __attribute__((visibility("default")))
#else
#define KOVA_EXPORT
#endif

// Four-character codes are big-endian character constants: 'swCl' is 0x7377436C.
constexpr uint32_t KovaFourCC(const char (&code)[5]) noexcept {
  return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) | (uint32_t(uint8_t(code[2])) << 8) |
         uint32_t(uint8_t(code[3]));
}

using KovaResult = int32_t;      // a host "long" result: 0 success, negative host error numbers
using KovaTypeId = uint32_t;     // four-character type code
using KovaInstanceId = int32_t;  // positive instance number inside a type
using KovaFlag = int32_t;        // a 32-bit flag from the host; the entry table narrows it to 0 or 1
using KovaToken = uintptr_t;     // the host's group token: pointer-sized

extern "C" {

// Geometry of the host's drawing ports: 16-bit fields, top, left, bottom, right.
struct Rect {
  int16_t top;
  int16_t left;
  int16_t bottom;
  int16_t right;
};

struct Point {
  int16_t v;
  int16_t h;
};

// The host's event record: 16 bytes in the host's layout.
#pragma pack(push, 2)
struct EventRecord {
  uint16_t what;
  uint32_t message;
  uint32_t when;
  Point where;
  uint16_t modifiers;
};
#pragma pack(pop)
static_assert(sizeof(EventRecord) == 16);

struct OpaqueGrafPort;
using OpaqueGrafPtr = OpaqueGrafPort*;

// The host's plug-in specification: 52 bytes that the library copies; IDs at 32, 36 and 40.
struct SQemPlugInSpec {
  uint8_t leading[32];
  uint32_t manufacturerId;
  uint32_t productId;
  uint32_t typeId;
  uint8_t trailing[8];
};
static_assert(sizeof(SQemPlugInSpec) == 52);
static_assert(offsetof(SQemPlugInSpec, manufacturerId) == 32);
static_assert(offsetof(SQemPlugInSpec, typeId) == 40);

// The 56-byte header before every chunk payload. Stored as is in the host's projects: 32-bit
// fields in the machine's (little-endian) byte order.
struct SQemPlugInChunk {
  uint32_t totalSize;  // 56 + payload bytes
  uint32_t version;
  uint32_t manufacturerId;
  uint32_t productId;
  uint32_t typeId;
  uint32_t chunkId;
  uint8_t name[32];
  // the payload follows
};
static_assert(sizeof(SQemPlugInChunk) == 56);
constexpr uint32_t kQemChunkHeaderSize = 56;

struct SQemPlugInStemFormats {
  int32_t format[3];
};

// One auxiliary output stem as the host reads it: valid (0 or 1) and, when valid, the stem's first
// channel, its format and its name (up to 255 characters, zero-terminated).
struct SQemPlugInStemInfo {
  int32_t valid;
  int32_t firstChannel;
  int32_t stemFormat;
  uint8_t name[256];
};

struct SQemTimeCodeInfo {
  int32_t valueA;
  int32_t valueB;
};

struct SQemAutoTimeRampData;
struct SQemHXBAutoElem;
struct SOLPRegion;
struct SFileList;
struct IZRBUnknown;
struct ComponentRecord;

enum EMeterType : int32_t { kMeterTypeInput = 0, kMeterTypeOutput = 1, kMeterTypeGainReduction = 2 };
enum EMeterOrientation : int32_t { kMeterOrientationDefault = 0, kMeterOrientationVertical = 1 };

// The procedure that routine selector 14 installs: (16-bit request selector, 0, handle or pointer)
// to a 16-bit result.
using KovaHostCallbackProc = int16_t (*)(int16_t selector, ComponentRecord* zero, void* handleOrPointer);

// A memory handle of the host: a pointer to a master pointer.
using KovaHandle = char**;

// Host request records, sent through the host callback (selectors 10 to 20). Pointers and the
// group token are pointer-sized here; the host fills out pointers it is handed.
struct SHostRequest10 {
  uintptr_t outA;
  uintptr_t outB;
  KovaToken groupToken;
  int16_t values[4];  // the fourth, third, second and first short argument
};
struct SHostRequest11 {
  uintptr_t arg1;
  uintptr_t arg2;
  KovaToken groupToken;
};
struct SHostRequest4Words {
  uintptr_t word[4];
};
struct SHostRequest3Words {
  uintptr_t word[3];
};
struct SHostRequest15 {
  uintptr_t arg1;
  int32_t* result;
};

}  // extern "C"
