// Plug-in side base classes of the VST 2 interface. The record's entry functions land in one
// dispatcher, which routes each request to a virtual operation; product classes only override those
// operations and never see request numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/vst2/aeffect.h"

class AEffEditor;

// Copies text into a host buffer, never more than capacity - 1 characters and always terminated.
// The default capacity is the bound every host buffer is assumed to have.
void copyHostText(char* destination, const char* source, std::size_t capacity = kHostTextBytes) noexcept;

class AudioEffect {
 public:
  AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
  virtual ~AudioEffect();

  AudioEffect(const AudioEffect&) = delete;
  AudioEffect& operator=(const AudioEffect&) = delete;

  // The record handed to the host. Its object field points back to this instance.
  AEffect* getAeffect() noexcept { return &cEffect; }
  audioMasterCallback getAudioMaster() const noexcept { return audioMaster; }

  // Routes one host request; the record's dispatcher calls this.
  virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

  // Life.
  virtual void open() {}
  virtual void close() {}
  virtual void suspend() {}
  virtual void resume() {}
  virtual void setSampleRate(float rate) { sampleRate = rate; }
  virtual void setBlockSize(VstInt32 size) { blockSize = size; }
  float getSampleRate() const noexcept { return sampleRate; }
  VstInt32 getBlockSize() const noexcept { return blockSize; }

  // Audio.
  virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) = 0;
  virtual void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames) {}

  // Parameters.
  virtual void setParameter(VstInt32 index, float value) {}
  virtual float getParameter(VstInt32 index) { return 0.0f; }
  virtual void getParameterLabel(VstInt32 index, char* label) { *label = 0; }
  virtual void getParameterDisplay(VstInt32 index, char* text) { *text = 0; }
  virtual void getParameterName(VstInt32 index, char* text) { *text = 0; }
  // Sets a parameter and tells the host, which records it as automation.
  virtual void setParameterAutomated(VstInt32 index, float value);

  // Programs.
  virtual VstInt32 getProgram() { return curProgram; }
  virtual void setProgram(VstInt32 program) { curProgram = program; }
  virtual void setProgramName(char* name) {}
  virtual void getProgramName(char* name) { *name = 0; }
  virtual VstInt32 getChunk(void** data, bool isPreset = false) { return 0; }
  virtual VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset = false) { return 0; }

  // Set-up of the record.
  virtual void setUniqueID(VstInt32 id) { cEffect.uniqueID = id; }
  virtual void setNumInputs(VstInt32 inputs) { cEffect.numInputs = inputs; }
  virtual void setNumOutputs(VstInt32 outputs) { cEffect.numOutputs = outputs; }
  virtual void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
  virtual void canDoubleReplacing(bool state = true) { setFlag(effFlagsCanDoubleReplacing, state); }
  virtual void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }
  virtual void setInitialDelay(VstInt32 delay) { cEffect.initialDelay = delay; }

  // Editor.
  virtual AEffEditor* getEditor() const noexcept { return editor.get(); }
  // Takes ownership; the base frees the editor after the product's destructor has run.
  virtual void setEditor(std::unique_ptr<AEffEditor> newEditor);

  // Host services.
  virtual VstInt32 getMasterVersion();
  virtual VstInt32 getCurrentUniqueId();
  virtual void masterIdle();

 protected:
  void setFlag(VstInt32 flag, bool state) noexcept {
    cEffect.flags = state ? (cEffect.flags | flag) : (cEffect.flags & ~flag);
  }
  // Inline: the pin requests come every block.
  VstIntPtr callHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                     float opt = 0.0f) {
    return audioMaster != nullptr ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
  }

  audioMasterCallback audioMaster;
  std::unique_ptr<AEffEditor> editor;
  float sampleRate = 44100.0f;
  VstInt32 blockSize = 1024;
  VstInt32 numPrograms;
  VstInt32 numParams;
  VstInt32 curProgram = 0;
  AEffect cEffect{};
};

class AudioEffectX : public AudioEffect {
 public:
  AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);

  VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

  // Programs and parameters.
  virtual bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) { return false; }
  virtual bool canParameterBeAutomated(VstInt32 index) { return true; }
  virtual bool string2parameter(VstInt32 index, char* text) { return false; }
  virtual bool getParameterProperties(VstInt32 index, VstParameterProperties* properties) { return false; }
  virtual bool beginSetProgram() { return false; }
  virtual bool endSetProgram() { return false; }

  // Connections and arrangements.
  virtual bool getInputProperties(VstInt32 index, VstPinProperties* properties) { return false; }
  virtual bool getOutputProperties(VstInt32 index, VstPinProperties* properties) { return false; }
  virtual bool setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output) {
    return false;
  }
  virtual bool getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output) {
    return false;
  }
  virtual bool setBypass(bool onOff) { return false; }
  virtual bool setProcessPrecision(VstInt32 precision) { return false; }
  virtual VstInt32 getTailSize() { return 0; }
  virtual VstInt32 startProcess() { return 0; }
  virtual VstInt32 stopProcess() { return 0; }

  // Identity.
  virtual bool getEffectName(char* name) { return false; }
  virtual bool getVendorString(char* text) { return false; }
  virtual bool getProductString(char* text) { return false; }
  virtual VstInt32 getVendorVersion() { return 0; }
  virtual VstPlugCategory getPlugCategory() { return kPlugCategUnknown; }
  virtual VstInt32 canDo(char* text) { return 0; }
  virtual VstInt32 getVstVersion() { return kVstVersion; }
  virtual VstIntPtr vendorSpecific(VstInt32 lArg, VstIntPtr lArg2, void* ptrArg, float floatArg) { return 0; }

  // Host services.
  virtual bool updateDisplay();
  virtual bool beginEdit(VstInt32 index);
  virtual bool endEdit(VstInt32 index);
  virtual bool ioChanged();
  virtual bool sizeWindow(VstInt32 width, VstInt32 height);
  virtual VstInt32 getInputLatency();
  virtual VstInt32 getOutputLatency();
  virtual double updateSampleRate();
  virtual VstInt32 updateBlockSize();
  // The pin request answers 0 for a connected pin; a host that does not know it also answers 0. Inline:
  // effects ask once per block, and at a block size of 1 the call's own cost counts.
  virtual bool isInputConnected(VstInt32 input) { return callHost(audioMasterPinConnected, input, 0) == 0; }
  virtual bool isOutputConnected(VstInt32 output) { return callHost(audioMasterPinConnected, output, 1) == 0; }
  virtual VstTimeInfo* getTimeInfo(VstInt32 filter);
  virtual VstInt32 getCurrentProcessLevel();
};
