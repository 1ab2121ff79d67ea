// The preset layer between AudioEffectX and every edition's effect. It owns the bank of programs and
// shows the host a single program whose state travels as one chunk: program changes come from the
// editor's preset strip, from files and stored defaults, and from a restored chunk, never from the
// host. Applying a program passes each value through the edition's own setParameter, so the
// edition's parameter laws run for every value.
//
// Everything here runs on the thread the host calls the dispatcher on; setParameter may also come
// from automation. No locking: selectProgram is not safe against a concurrent setParameter.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/vst2/audioeffect.h"
#include "presets/edition_config.h"
#include "presets/program_store.h"

class CPresetSystemEffect : public AudioEffectX {
 public:
  // The chunk's first word, written natively (bytes 00 00 00 01 on a little-endian machine).
  static constexpr std::uint32_t kChunkVersion = 0x01000000;

  CPresetSystemEffect(audioMasterCallback audioMaster, const presets::PresetConfig& config);
  ~CPresetSystemEffect() override;

  // Stores into the current program; an index outside 0..P-1 is ignored. Values are kept normalised:
  // a NaN is ignored and anything else is clamped to 0..1, so every stored program can be saved and
  // loaded again. Editions override this, apply the value and call it to store unless a program is
  // being loaded (isLoadingProgram).
  void setParameter(VstInt32 index, float value) override;
  // -1 for an index outside 0..P-1.
  float getParameter(VstInt32 index) override;

  VstInt32 getProgram() override { return 0; }
  void setProgram(VstInt32 program) override {}  // the host cannot switch programs
  void setProgramName(char* name) override;
  void getProgramName(char* name) override;  // writes at most 25 bytes
  bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;

  // The buffer handed out stays ours and is valid until the next getChunk or setChunk.
  VstInt32 getChunk(void** data, bool isPreset = false) override;
  // 0 when the chunk was loaded, -1 when it was refused; a refused chunk changes nothing.
  VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset = false) override;

  virtual VstInt32 getCurrentProgramIndex() const { return currentProgram; }
  // Applies program n through setParameter, then tells the host that the state changed. A program
  // outside 0..N-1 is ignored.
  virtual void selectProgram(VstInt32 n);
  virtual void setCurrentProgramName(const char* text);
  virtual VstInt32 getUniqueID() { return cEffect.uniqueID; }
  // Lets the editor load the stored default bank and preset and the file locations.
  virtual void loadEditorDefaults();
  virtual void initFactoryPresets();

  bool isLoadingProgram() const noexcept { return loadingProgram; }
  const presets::PresetConfig& presetConfig() const noexcept { return config; }

  // Direct access to the store; out-of-range programs or indices are ignored (values read as 0).
  float programValue(int program, int index) const;
  void setProgramValue(int program, int index, float value);
  // For global parameters, which every program shares.
  void setValueInAllPrograms(int index, float value);
  presets::ProgramNameText programName(int program) const;
  void setProgramNameAt(int program, const char* text);
  presets::ProgramData programData(int program) const;
  void setProgramData(int program, const presets::ProgramData& data);
  std::vector<presets::ProgramData> allPrograms() const { return store.allPrograms(); }
  void setAllPrograms(const std::vector<presets::ProgramData>& programs);

 private:
  class LoadingScope;

  // Refusal tests run on the copy in chunkBuffer before anything in the store changes.
  bool normaliseChunkCopy();

  const presets::PresetConfig config;
  presets::ProgramStore store;
  VstInt32 currentProgram = 0;
  std::vector<std::uint8_t> chunkBuffer;
  bool loadingProgram = false;
};
