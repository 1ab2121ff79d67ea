// The VST 2 plug-in binary interface: the plug-in record, the host callback, the request numbers and
// the small records exchanged through them. Layout and numbering follow the interface that every
// VST 2 host speaks; pointer-sized fields follow the platform (8 bytes on x86_64).
#pragma once

#include <cstddef>
#include <cstdint>

// Declared ahead so the callback types below can take a pointer to the record before its fields
// are laid out.
struct AEffect;

using VstIntPtr = std::intptr_t;
using VstInt32 = std::int32_t;
using VstInt16 = std::int16_t;

// Host callback and the plug-in record's entry functions. The default C calling convention of the
// platform is the one the interface uses.
extern "C" {
using audioMasterCallback = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                          void* ptr, float opt);
using AEffectDispatcherProc = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                            void* ptr, float opt);
using AEffectProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs, VstInt32 sampleFrames);
using AEffectProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs,
                                          VstInt32 sampleFrames);
using AEffectSetParameterProc = void (*)(AEffect* effect, VstInt32 index, float parameter);
using AEffectGetParameterProc = float (*)(AEffect* effect, VstInt32 index);
}

// Packs four characters into one 32-bit value with the first in the top byte: 'A','B','C','D'
// gives 0x41424344. Each char passes through unsigned char first, so a character above 127
// contributes only its own byte and not a sign-extended value that would spill into the other
// bytes.
constexpr VstInt32 fourCharCode(char a, char b, char c, char d) {
  return static_cast<VstInt32>((static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
                               (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
                               (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
                               static_cast<std::uint32_t>(static_cast<unsigned char>(d)));
}

// AudioEffect's constructor stores this in every record's magic field.
constexpr VstInt32 kEffectMagic = fourCharCode('V', 's', 't', 'P');
constexpr VstInt32 kVstVersion = 2400;

// The record the host holds for one instance: counts and flags it reads, and entry functions it
// calls with the record as first argument. Field order and sizes are fixed by the binary
// interface, so no field may be added, removed or reordered; the checks below pin the 64-bit
// layout.
struct AEffect {
  VstInt32 magic;
  AEffectDispatcherProc dispatcher;
  AEffectProcessProc process;  // accumulating process, unused since 2.4
  AEffectSetParameterProc setParameter;
  AEffectGetParameterProc getParameter;
  VstInt32 numPrograms;
  VstInt32 numParams;
  VstInt32 numInputs;
  VstInt32 numOutputs;
  VstInt32 flags;
  // Reserved pointer-sized fields; they hold the place of everything after them.
  VstIntPtr resvd1;
  VstIntPtr resvd2;
  VstInt32 initialDelay;
  VstInt32 realQualities;
  VstInt32 offQualities;
  float ioRatio;
  // Points back at the C++ object behind the record; the entry functions in audioeffect.cpp cast
  // it to AudioEffect to reach the instance.
  void* object;
  void* user;
  VstInt32 uniqueID;
  VstInt32 version;
  // AudioEffect points this at the entry that forwards to processReplacing, and the field after it
  // at the double-precision one.
  AEffectProcessProc processReplacing;
  AEffectProcessDoubleProc processDoubleReplacing;
  char future[56];
};

// Each check holds only for 8-byte pointers; elsewhere the condition is true and nothing is
// checked. Traced: version ends at 120, the two process pointers at 136, and the 56 reserved bytes
// end at 192 with no trailing padding.
static_assert(sizeof(void*) != 8 || sizeof(AEffect) == 192, "plug-in record layout");
// Traced on 64 bits: magic takes 4 bytes plus 4 of padding, the four entry pointers end at 40, the
// five 32-bit fields end at 60, padding brings resvd1 to 64, and resvd2 ends at 80.
static_assert(sizeof(void*) != 8 || offsetof(AEffect, initialDelay) == 80, "plug-in record layout");
// From 80, three 32-bit fields and ioRatio end at 96, and the pointers object and user end at 112.
static_assert(sizeof(void*) != 8 || offsetof(AEffect, uniqueID) == 112, "plug-in record layout");

// Bits OR-ed into the record's flags; setEditor sets or clears effFlagsHasEditor. Only the
// positions listed are named here.
enum VstAEffectFlags : VstInt32 {
  effFlagsHasEditor = 1 << 0,
  effFlagsCanReplacing = 1 << 4,
  effFlagsProgramChunks = 1 << 5,
  effFlagsIsSynth = 1 << 8,
  effFlagsNoSoundInStop = 1 << 9,
  effFlagsCanDoubleReplacing = 1 << 12,
};

// Requests from the host to the plug-in.
enum AEffectOpcodes : VstInt32 {
  // The opcodes the host passes to the dispatcher. The numbers are the interface's, so the gaps
  // (9, 16 to 18, 20 and 21, and others) are unnamed numbers, and no value may be renumbered. Any
  // opcode neither dispatcher handles answers 0.
  effOpen = 0,
  effClose = 1,
  effSetProgram = 2,
  effGetProgram = 3,
  effSetProgramName = 4,
  effGetProgramName = 5,
  effGetParamLabel = 6,
  effGetParamDisplay = 7,
  effGetParamName = 8,
  effSetSampleRate = 10,
  effSetBlockSize = 11,
  effMainsChanged = 12,
  effEditGetRect = 13,
  effEditOpen = 14,
  effEditClose = 15,
  effEditIdle = 19,
  effIdentify = 22,
  effGetChunk = 23,
  effSetChunk = 24,
  effProcessEvents = 25,
  effCanBeAutomated = 26,
  effString2Parameter = 27,
  effGetProgramNameIndexed = 29,
  effGetInputProperties = 33,
  effGetOutputProperties = 34,
  effGetPlugCategory = 35,
  effOfflineNotify = 38,
  effOfflinePrepare = 39,
  effOfflineRun = 40,
  effProcessVarIo = 41,
  effSetSpeakerArrangement = 42,
  effSetBypass = 44,
  effGetEffectName = 45,
  effGetVendorString = 47,
  effGetProductString = 48,
  effGetVendorVersion = 49,
  effVendorSpecific = 50,
  effCanDo = 51,
  effGetTailSize = 52,
  effGetParameterProperties = 56,
  effGetVstVersion = 58,
  effEditKeyDown = 59,
  effEditKeyUp = 60,
  effSetEditKnobMode = 61,
  effGetMidiProgramName = 62,
  effGetCurrentMidiProgram = 63,
  effGetMidiProgramCategory = 64,
  effHasMidiProgramsChanged = 65,
  effGetMidiKeyName = 66,
  effBeginSetProgram = 67,
  effEndSetProgram = 68,
  effGetSpeakerArrangement = 69,
  effShellGetNextPlugin = 70,
  effStartProcess = 71,
  effStopProcess = 72,
  effSetTotalSampleToProcess = 73,
  effSetPanLaw = 74,
  effBeginLoadBank = 75,
  effBeginLoadProgram = 76,
  effSetProcessPrecision = 77,
  effGetNumMidiInputChannels = 78,
  effGetNumMidiOutputChannels = 79,
};

// Requests from the plug-in to the host.
enum AudioMasterOpcodes : VstInt32 {
  // The opcodes the plug-in passes to the host callback through callHost. For example,
  // audioMasterAutomate carries the parameter index in index and the new value in opt.
  audioMasterAutomate = 0,
  audioMasterVersion = 1,
  audioMasterCurrentId = 2,
  audioMasterIdle = 3,
  audioMasterPinConnected = 4,
  audioMasterWantMidi = 6,
  audioMasterGetTime = 7,
  audioMasterProcessEvents = 8,
  audioMasterIOChanged = 13,
  audioMasterSizeWindow = 15,
  audioMasterGetSampleRate = 16,
  audioMasterGetBlockSize = 17,
  audioMasterGetInputLatency = 18,
  audioMasterGetOutputLatency = 19,
  audioMasterGetCurrentProcessLevel = 23,
  audioMasterGetAutomationState = 24,
  audioMasterGetVendorString = 32,
  audioMasterGetProductString = 33,
  audioMasterGetVendorVersion = 34,
  audioMasterVendorSpecific = 35,
  audioMasterCanDo = 37,
  audioMasterGetLanguage = 38,
  audioMasterGetDirectory = 41,
  audioMasterUpdateDisplay = 42,
  audioMasterBeginEdit = 43,
  audioMasterEndEdit = 44,
  audioMasterOpenFileSelector = 45,
  audioMasterCloseFileSelector = 46,
};

// The answers to effGetPlugCategory, returned as getPlugCategory gives them.
enum VstPlugCategory : VstInt32 {
  kPlugCategUnknown = 0,
  kPlugCategEffect = 1,
  kPlugCategSynth = 2,
  kPlugCategAnalysis = 3,
  kPlugCategMastering = 4,
  kPlugCategSpacializer = 5,
  kPlugCategRoomFx = 6,
  kPlugSurroundFx = 7,
  kPlugCategRestoration = 8,
  kPlugCategOfflineProcess = 9,
  kPlugCategShell = 10,
  kPlugCategGenerator = 11,
};

// The values effSetProcessPrecision carries in value, which AudioEffectX passes on to
// setProcessPrecision unchanged.
enum VstProcessPrecision : VstInt32 {
  kVstProcessPrecision32 = 0,
  kVstProcessPrecision64 = 1,
};

// Text limits. Hosts give at least 64 bytes for every text request in practice; we never write more
// than 63 characters and a terminator, whatever the nominal limit of the request.
constexpr std::size_t kHostTextBytes = 64;
// The nominal length of a program name. effSetProgramName reads at most this many characters from
// the host's buffer and supplies its own terminator.
constexpr std::size_t kVstMaxProgNameLen = 24;

// Bits for VstPinProperties::flags.
enum VstPinPropertiesFlags : VstInt32 {
  kVstPinIsActive = 1 << 0,
  kVstPinIsStereo = 1 << 1,
  kVstPinUseSpeaker = 1 << 2,
};

// The host hands this record in ptr for effGetInputProperties and effGetOutputProperties, and
// getInputProperties or getOutputProperties fills it.
struct VstPinProperties {
  char label[64];
  VstInt32 flags;
  VstInt32 arrangementType;
  char shortLabel[8];
  char future[48];
};
// 64 bytes of label, two 32-bit fields, then 8 and 48 bytes: 64 + 8 + 8 + 48 = 128, with no
// padding.
static_assert(sizeof(VstPinProperties) == 128, "pin record layout");

enum VstParameterFlags : VstInt32 {
  kVstParameterIsSwitch = 1 << 0,
  kVstParameterUsesIntegerMinMax = 1 << 1,
  kVstParameterUsesFloatStep = 1 << 2,
  kVstParameterUsesIntStep = 1 << 3,
  kVstParameterSupportsDisplayIndex = 1 << 4,
  kVstParameterSupportsDisplayCategory = 1 << 5,
  kVstParameterCanRamp = 1 << 6,
};

// The host hands this record in ptr for effGetParameterProperties, and getParameterProperties
// fills it.
struct VstParameterProperties {
  float stepFloat;
  float smallStepFloat;
  float largeStepFloat;
  char label[64];
  VstInt32 flags;
  VstInt32 minInteger;
  VstInt32 maxInteger;
  VstInt32 stepInteger;
  VstInt32 largeStepInteger;
  char shortLabel[8];
  VstInt16 displayIndex;
  VstInt16 category;
  VstInt16 numParametersInCategory;
  VstInt16 reserved;
  char categoryLabel[24];
  char future[16];
};
// 12 bytes of steps, 64 of label (76), five 32-bit fields (96), 8 of short label (104), four
// 16-bit fields (112), 24 of category label (136) and 16 reserved: 152.
static_assert(sizeof(VstParameterProperties) == 152, "parameter record layout");

// One speaker inside a VstSpeakerArrangement.
struct VstSpeakerProperties {
  float azimuth;
  float elevation;
  float radius;
  float reserved;
  char name[64];
  VstInt32 type;
  char future[28];
};
// 16 bytes of floats, 64 of name (80), a 32-bit type (84) and 28 reserved: 112.
static_assert(sizeof(VstSpeakerProperties) == 112, "speaker record layout");

// Eight speaker records follow the two 32-bit fields inline, 8 + 8 × 112 = 904 bytes. Pointers to
// it reach the plug-in in value and ptr of the speaker-arrangement requests.
struct VstSpeakerArrangement {
  VstInt32 type;
  VstInt32 numChannels;
  VstSpeakerProperties speakers[8];
};

// Values for VstSpeakerArrangement::type; only these four are named here.
enum VstSpeakerArrangementType : VstInt32 {
  kSpeakerArrUserDefined = -2,
  kSpeakerArrEmpty = -1,
  kSpeakerArrMono = 0,
  kSpeakerArrStereo = 1,
};

// kSpeakerUndefined is the largest 32-bit value, well away from the small speaker positions.
enum VstSpeakerType : VstInt32 {
  kSpeakerUndefined = 0x7fffffff,
  kSpeakerM = 0,
  kSpeakerL = 1,
  kSpeakerR = 2,
};

// The editor's rectangle as the interface passes it: four 16-bit values.
struct ERect {
  // The order is top, left, bottom, right, not a size: width is right − left, so left 0 and right
  // 400 give 400.
  VstInt16 top;
  VstInt16 left;
  VstInt16 bottom;
  VstInt16 right;
};

// getTimeInfo reads the host callback's answer as a pointer to this record: eight doubles (64
// bytes) and six 32-bit fields (24 bytes).
struct VstTimeInfo {
  double samplePos;
  double sampleRate;
  double nanoSeconds;
  double ppqPos;
  double tempo;
  double barStartPos;
  double cycleStartPos;
  double cycleEndPos;
  VstInt32 timeSigNumerator;
  VstInt32 timeSigDenominator;
  VstInt32 smpteOffset;
  VstInt32 smpteFrameRate;
  VstInt32 samplesToNextClock;
  VstInt32 flags;
};
