// The preset layer between AudioEffectX and every edition's effect. It owns the bank of programs and
// shows the host a single program whose state travels as one chunk: program changes come from the
// editor's preset strip, from files and stored defaults, and from a restored chunk, never from the
// host. Applying a program passes each value through the edition's own setParameter, so the
// edition's parameter laws run for every value.
//
// Threads: hosts call setParameter, setChunk, getChunk and the editor's idle from different threads,
// the audio thread among them. The store's values and the current program index are atomics, so
// setParameter never locks. Loads (selectProgram, setChunk) and getChunk take a lock among themselves
// only; they never run on the audio thread. A load marks itself in a sequence number, so that a
// setParameter that overlapped a load can tell and re-apply what the current program holds, and the
// load applies again whatever was stored into its program while it applied it: either way the effect
// ends up playing what the current program holds.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/vst2/audioeffect.h"
#include "presets/edition_config.h"
#include "presets/program_store.h"

namespace presets {
class PresetView;
}

class CPresetSystemEffect : public AudioEffectX {
 public:
  // The chunk's first word, written natively (bytes 00 00 00 01 on a little-endian machine).
  static constexpr std::uint32_t kChunkVersion = 0x01000000;

  CPresetSystemEffect(audioMasterCallback audioMaster, const presets::PresetConfig& config);
  ~CPresetSystemEffect() override;

  // Stores into the current program; an index outside 0..P-1 is ignored. Values are kept normalised:
  // a NaN is ignored and anything else is clamped to 0..1, so every stored program can be saved and
  // loaded again. Editions override this: unless this thread is loading a program (isLoadingProgram)
  // they call it to store first, then apply the value, then re-apply the stored one when a load ran
  // meanwhile (loadRanSince).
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

  virtual VstInt32 getCurrentProgramIndex() const { return currentProgram.load(std::memory_order_relaxed); }
  // Applies program n through setParameter, then tells the host that the state changed. A program
  // outside 0..N-1 is ignored.
  virtual void selectProgram(VstInt32 n);
  virtual void setCurrentProgramName(const char* text);
  virtual VstInt32 getUniqueID() { return cEffect.uniqueID; }
  // Lets the editor load the stored default bank and preset and the file locations.
  virtual void loadEditorDefaults();
  virtual void initFactoryPresets();

  // Whether the calling thread is applying a program: its setParameter calls apply and do not store.
  bool isLoadingProgram() const noexcept {
    return loadingThread.load(std::memory_order_acquire) == std::this_thread::get_id();
  }
  // Taken before a setParameter stores; loadRanSince then tells whether a load overlapped it.
  std::uint32_t loadStamp() const noexcept { return loadSequence.load(std::memory_order_seq_cst); }
  bool loadRanSince(std::uint32_t stamp) const noexcept {
    // Orders the caller's store and apply before the look, against the load's own steps.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return (stamp & 1u) != 0 || loadSequence.load(std::memory_order_seq_cst) != stamp;
  }
  const presets::PresetConfig& presetConfig() const noexcept { return config; }

  // Direct access to the store; out-of-range programs or indices are ignored (values read as 0).
  float programValue(int program, int index) const;
  void setProgramValue(int program, int index, float value);
  // For global parameters, which every program shares.
  void setValueInAllPrograms(int index, float value);
  // The name as hosts and the strip are shown it.
  presets::ProgramNameText programName(int program) const;
  // The name's bytes as stored: what names the program again without changing it.
  presets::ProgramNameText storedProgramName(int program) const;
  void setProgramNameAt(int program, const char* text);
  presets::ProgramData programData(int program) const;
  void setProgramData(int program, const presets::ProgramData& data);
  std::vector<presets::ProgramData> allPrograms() const { return store.allPrograms(); }
  void setAllPrograms(const std::vector<presets::ProgramData>& programs);

 private:
  class LoadingScope;

  // The editor, when it shows the store.
  presets::PresetView* presetView() const noexcept;

  // Refusal tests run on the copy in chunkBuffer before anything in the store changes.
  bool normaliseChunkCopy();

  const presets::PresetConfig config;
  presets::ProgramStore store;
  std::atomic<VstInt32> currentProgram{0};
  std::vector<std::uint8_t> chunkBuffer;  // guarded by loadLock
  std::recursive_mutex loadLock;          // loads and getChunk only, never the audio thread
  int loadDepth = 0;                      // guarded by loadLock
  std::atomic<std::thread::id> loadingThread{};
  std::atomic<std::uint32_t> loadSequence{0};  // odd while a load runs
};
