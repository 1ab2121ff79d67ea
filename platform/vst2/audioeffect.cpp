/*
 * Implements the plug-in side of the record. AudioEffect fills the AEffect with entry functions
 * that recover the C++ object from its object field and forward to virtual methods. dispatcher()
 * routes each request, and AudioEffectX takes the extended requests first and hands the rest down
 * to AudioEffect's switch. Text answers pass through a scratch buffer and copyHostText, which
 * bounds what reaches a host buffer, and the callHost helpers send requests back to the host.
 */
#include "platform/vst2/audioeffect.h"

#include <array>
#include <cstring>

#include "platform/vst2/aeffeditor.h"

// Copies at most capacity − 1 characters and writes a terminator after them: capacity 4 and source
// "hello" leave "hel" and a zero. A null source yields an empty string, and a null destination or
// zero capacity writes nothing at all.
void copyHostText(char* destination, const char* source, std::size_t capacity) noexcept {
  if (destination == nullptr || capacity == 0) return;
  std::size_t length = 0;
  if (source != nullptr) {
    while (length + 1 < capacity && source[length] != 0) ++length;
    std::memcpy(destination, source, length);
  }
  destination[length] = 0;
}

namespace {

// Null when the record or its object field is null; every entry checks this before reaching the
// instance.
AudioEffect* effectOf(AEffect* e) noexcept {
  return e != nullptr ? static_cast<AudioEffect*>(e->object) : nullptr;
}

// The record's entry functions. Nothing thrown inside an operation may cross into the host.
VstIntPtr dispatchEntry(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  AudioEffect* effect = effectOf(e);
  if (effect == nullptr) return 0;
  // An exception becomes an answer of 0, the same answer an unhandled request gets.
  try {
    return effect->dispatcher(opcode, index, value, ptr, opt);
  } catch (...) {
    return 0;
  }
}

void processEntry(AEffect* e, float** inputs, float** outputs, VstInt32 frames) {
  // Accumulating processing is not offered; hosts of 2.4 use processReplacing.
}

// This entry and the double-precision one have no try block, so processReplacing and
// processDoubleReplacing must not throw.
void processReplacingEntry(AEffect* e, float** inputs, float** outputs, VstInt32 frames) {
  if (AudioEffect* effect = effectOf(e)) effect->processReplacing(inputs, outputs, frames);
}

void processDoubleReplacingEntry(AEffect* e, double** inputs, double** outputs, VstInt32 frames) {
  if (AudioEffect* effect = effectOf(e)) effect->processDoubleReplacing(inputs, outputs, frames);
}

void setParameterEntry(AEffect* e, VstInt32 index, float value) {
  AudioEffect* effect = effectOf(e);
  if (effect == nullptr) return;
  try {
    effect->setParameter(index, value);
  } catch (...) {
  }
}

float getParameterEntry(AEffect* e, VstInt32 index) {
  AudioEffect* effect = effectOf(e);
  if (effect == nullptr) return 0.0f;
  try {
    return effect->getParameter(index);
  } catch (...) {
    return 0.0f;
  }
}

// Operations write into a generous scratch buffer; the host gets at most 63 characters of it.
using TextScratch = std::array<char, 256>;

// Zeroes a scratch buffer, lets write() fill it, then forces the last byte to zero so that a
// writer that ran to the end still leaves a terminated string. A null ptr skips the writer
// entirely, so anything it would set, such as the answered flags in AudioEffectX, stays untouched.
template <typename Write>
void answerText(void* ptr, Write&& write) {
  if (ptr == nullptr) return;
  TextScratch scratch{};
  write(scratch.data());
  scratch.back() = 0;
  copyHostText(static_cast<char*>(ptr), scratch.data());
}

}  // namespace

// Builds the record so that it is usable once the constructor returns: object points back at this,
// and the program and parameter counts are copied in. One input, two outputs, the unique id and
// version 1 are starting values.
AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : audioMaster(audioMaster), numPrograms(numPrograms), numParams(numParams) {
  cEffect.magic = kEffectMagic;
  cEffect.dispatcher = dispatchEntry;
  cEffect.process = processEntry;
  cEffect.setParameter = setParameterEntry;
  cEffect.getParameter = getParameterEntry;
  cEffect.numPrograms = numPrograms;
  cEffect.numParams = numParams;
  cEffect.numInputs = 1;
  cEffect.numOutputs = 2;
  cEffect.flags = 0;
  cEffect.ioRatio = 1.0f;
  cEffect.object = this;
  cEffect.uniqueID = fourCharCode('N', 'o', 'E', 'f');
  cEffect.version = 1;
  cEffect.processReplacing = processReplacingEntry;
  cEffect.processDoubleReplacing = processDoubleReplacingEntry;
}

AudioEffect::~AudioEffect() = default;

// Keeps the editor flag in step with the editor: passing null removes the editor and clears the
// flag.
void AudioEffect::setEditor(std::unique_ptr<AEffEditor> newEditor) {
  editor = std::move(newEditor);
  setFlag(effFlagsHasEditor, editor != nullptr);
}

// Applies the value locally first, then reports the index and value to the host through
// audioMasterAutomate.
void AudioEffect::setParameterAutomated(VstInt32 index, float value) {
  setParameter(index, value);
  callHost(audioMasterAutomate, index, 0, nullptr, value);
}

// A host that answers 0 is taken as version 1.
VstInt32 AudioEffect::getMasterVersion() {
  const VstIntPtr version = callHost(audioMasterVersion);
  return version != 0 ? static_cast<VstInt32>(version) : 1;
}

VstInt32 AudioEffect::getCurrentUniqueId() { return static_cast<VstInt32>(callHost(audioMasterCurrentId)); }

void AudioEffect::masterIdle() { callHost(audioMasterIdle); }

// Handles the base requests. Opcodes not listed answer 0, and AudioEffectX reaches here for
// everything it does not handle itself.
VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  switch (opcode) {
    case effOpen:
      open();
      return 0;
    case effClose:
      close();
      // After this line nothing of the object may be touched, so the case returns a constant.
      delete this;  // the host is done with the record
      return 1;
    case effSetProgram:
      // A program number outside 0 to numPrograms − 1 is ignored, not clamped: with 8 programs, 8
      // or −1 change nothing.
      if (value >= 0 && value < numPrograms) setProgram(static_cast<VstInt32>(value));
      return 0;
    case effGetProgram:
      return getProgram();
    case effSetProgramName:
      if (ptr != nullptr) {
        // A program name holds 24 characters, and a host's buffer of that size need not end in a
        // terminator: nothing after them is read.
        std::array<char, kVstMaxProgNameLen + 1> name{};
        copyHostText(name.data(), static_cast<const char*>(ptr), name.size());
        setProgramName(name.data());
      }
      return 0;
    case effGetProgramName:
      answerText(ptr, [&](char* text) { getProgramName(text); });
      return 0;
    case effGetParamLabel:
      answerText(ptr, [&](char* text) { getParameterLabel(index, text); });
      return 0;
    case effGetParamDisplay:
      answerText(ptr, [&](char* text) { getParameterDisplay(index, text); });
      return 0;
    case effGetParamName:
      answerText(ptr, [&](char* text) { getParameterName(index, text); });
      return 0;
    // The sample rate arrives in opt, while the block size below arrives in value.
    case effSetSampleRate:
      setSampleRate(opt);
      return 0;
    case effSetBlockSize:
      setBlockSize(static_cast<VstInt32>(value));
      return 0;
    case effMainsChanged:
      // A nonzero value resumes the instance and zero suspends it.
      if (value != 0)
        resume();
      else
        suspend();
      return 0;
    case effEditGetRect:
      // getRect's bool answer becomes 1 or 0; without an editor or a buffer the host gets 0.
      return editor != nullptr && ptr != nullptr ? editor->getRect(static_cast<ERect**>(ptr)) : 0;
    case effEditOpen:
      return editor != nullptr ? editor->open(ptr) : 0;
    case effEditClose:
      if (editor != nullptr) editor->close();
      return 0;
    case effEditIdle:
      if (editor != nullptr) editor->idle();
      return 0;
    case effIdentify:
      return fourCharCode('N', 'v', 'E', 'f');
    case effGetChunk:
      // A nonzero index reaches getChunk and setChunk as true. setChunk gets the size from value
      // and receives ptr even when it is null.
      return ptr != nullptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
    case effSetChunk:
      return setChunk(ptr, static_cast<VstInt32>(value), index != 0);
    default:
      return 0;
  }
}

AudioEffectX::AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : AudioEffect(audioMaster, numPrograms, numParams) {}

// Extended requests are served first; everything else falls through to AudioEffect::dispatcher, so
// effOpen, effClose and the other base requests keep their handling.
VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  switch (opcode) {
    case effProcessEvents:
      // Events are answered 0 without being read.
      return 0;
    case effCanBeAutomated:
      return canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter:
      if (ptr == nullptr) return 0;
      {
        TextScratch text{};
        // The host's text is copied into the scratch buffer and terminated before string2parameter
        // sees it, so a long or unterminated host string is cut at 255 characters.
        copyHostText(text.data(), static_cast<const char*>(ptr), text.size());
        return string2parameter(index, text.data()) ? 1 : 0;
      }
    case effGetProgramNameIndexed: {
      if (ptr == nullptr) return 0;
      TextScratch text{};
      // value and index are passed on in that order, and the host's buffer is written only when a
      // name is found.
      const bool found = getProgramNameIndexed(static_cast<VstInt32>(value), index, text.data());
      if (found) copyHostText(static_cast<char*>(ptr), text.data());
      return found ? 1 : 0;
    }
    case effGetInputProperties:
      return ptr != nullptr && getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetOutputProperties:
      return ptr != nullptr && getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetPlugCategory:
      return getPlugCategory();
    case effSetSpeakerArrangement:
      // The first arrangement pointer arrives in the integer argument value and is reinterpreted;
      // the second arrives in ptr.
      return setSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement*>(value),
                                   static_cast<VstSpeakerArrangement*>(ptr))
                 ? 1
                 : 0;
    case effGetSpeakerArrangement:
      return getSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement**>(value),
                                   static_cast<VstSpeakerArrangement**>(ptr))
                 ? 1
                 : 0;
    case effSetBypass:
      return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName: {
      // answered stays false when ptr is null, because answerText then never runs the writer.
      bool answered = false;
      answerText(ptr, [&](char* text) { answered = getEffectName(text); });
      return answered ? 1 : 0;
    }
    case effGetVendorString: {
      bool answered = false;
      answerText(ptr, [&](char* text) { answered = getVendorString(text); });
      return answered ? 1 : 0;
    }
    case effGetProductString: {
      bool answered = false;
      answerText(ptr, [&](char* text) { answered = getProductString(text); });
      return answered ? 1 : 0;
    }
    case effGetVendorVersion:
      return getVendorVersion();
    case effVendorSpecific:
      return vendorSpecific(index, value, ptr, opt);
    case effCanDo:
      // The host's string goes to canDo directly, without a copy.
      return ptr != nullptr ? canDo(static_cast<char*>(ptr)) : 0;
    case effGetTailSize:
      return getTailSize();
    case effGetParameterProperties:
      return ptr != nullptr && getParameterProperties(index, static_cast<VstParameterProperties*>(ptr)) ? 1 : 0;
    case effGetVstVersion:
      return getVstVersion();
    case effEditKeyDown:
      return editor != nullptr && editor->onKeyDown(index, value, opt) ? 1 : 0;
    case effEditKeyUp:
      return editor != nullptr && editor->onKeyUp(index, value, opt) ? 1 : 0;
    case effSetEditKnobMode:
      return editor != nullptr && editor->setKnobMode(static_cast<VstInt32>(value)) ? 1 : 0;
    case effBeginSetProgram:
      return beginSetProgram() ? 1 : 0;
    case effEndSetProgram:
      return endSetProgram() ? 1 : 0;
    case effStartProcess:
      return startProcess();
    case effStopProcess:
      return stopProcess();
    case effSetProcessPrecision:
      return setProcessPrecision(static_cast<VstInt32>(value)) ? 1 : 0;
    // No MIDI channels are reported in either direction.
    case effGetNumMidiInputChannels:
    case effGetNumMidiOutputChannels:
      return 0;
    default:
      return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
  }
}

bool AudioEffectX::updateDisplay() { return callHost(audioMasterUpdateDisplay) != 0; }
bool AudioEffectX::beginEdit(VstInt32 index) { return callHost(audioMasterBeginEdit, index) != 0; }
bool AudioEffectX::endEdit(VstInt32 index) { return callHost(audioMasterEndEdit, index) != 0; }
bool AudioEffectX::ioChanged() { return callHost(audioMasterIOChanged) != 0; }
bool AudioEffectX::sizeWindow(VstInt32 width, VstInt32 height) {
  return callHost(audioMasterSizeWindow, width, height) != 0;
}
VstInt32 AudioEffectX::getInputLatency() { return static_cast<VstInt32>(callHost(audioMasterGetInputLatency)); }
VstInt32 AudioEffectX::getOutputLatency() { return static_cast<VstInt32>(callHost(audioMasterGetOutputLatency)); }

double AudioEffectX::updateSampleRate() {
  const VstIntPtr rate = callHost(audioMasterGetSampleRate);
  // The host answers an integer, and only a positive answer replaces the stored rate, so 0 keeps
  // the previous value.
  if (rate > 0) sampleRate = static_cast<float>(rate);
  return sampleRate;
}

VstInt32 AudioEffectX::updateBlockSize() {
  const VstIntPtr size = callHost(audioMasterGetBlockSize);
  // As with the sample rate, an answer of 0 or less keeps the block size already stored.
  if (size > 0) blockSize = static_cast<VstInt32>(size);
  return blockSize;
}

VstTimeInfo* AudioEffectX::getTimeInfo(VstInt32 filter) {
  // The filter travels in value, and the answer is read as a pointer, null when the host answers
  // 0.
  return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

VstInt32 AudioEffectX::getCurrentProcessLevel() {
  return static_cast<VstInt32>(callHost(audioMasterGetCurrentProcessLevel));
}
