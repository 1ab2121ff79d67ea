// The reduced edition, VOQ Emberlet: a single-band track saturation and compression effect with a
// fixed 80 Hz / 12 kHz shelving front end, 22 host parameters, 13 programs, no oversampling and a
// latency of 63, 127 or 255 samples.
//
// Threads: the host and the editor set parameters on their threads; they only write the kept
// normalised values (atomics) and mark what must be recomputed. The audio thread rebuilds its working
// values and runs the recomputations at the next piece boundary, so nothing the kernels advance per
// sample is ever written from another thread. Construction, suspend, resume and a rate change prepare
// the engine directly, having claimed it: a block in flight ends first, and a block that starts
// meanwhile passes its input through.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "editions/emberlet/edition.h"
#include "editions/emberlet/engine.h"
#include "editions/emberlet/working_values.h"
#include "effect/dsp_engine.h"
#include "effect/emberline_effect.h"
#include "effect/engine_claim.h"
#include "presets/preset_system_effect.h"

class AEffEditor;

namespace emberlet {

class Emberlet : public CPresetSystemEffect {
 public:
  using EditorFactory = std::function<std::unique_ptr<AEffEditor>(Emberlet&)>;

  explicit Emberlet(audioMasterCallback audioMaster, const EditorFactory& makeEditor = {});
  ~Emberlet() override;

  // Own operations, in the order the editions share.
  virtual float getValueForDisplay(VstInt32 index);
  virtual float kneeTransfer(float level);
  virtual float makeupGain();
  virtual bool reservedFlag() { return false; }
  virtual float latencyInMs();
  virtual float latencyInSamples();
  virtual bool latencyHook() { return true; }

  // Life.
  void suspend() override;
  void resume() override;
  // The new rate at once, as a suspend and a resume: hosts change it while the effect runs.
  void setSampleRate(float rate) override;
  void setBlockSize(VstInt32 size) override;

  // Audio.
  void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
  void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames) override;
  bool setProcessPrecision(VstInt32 precision) override { return true; }
  // Decided on the channel counts alone: 1/1, 1/2 and 2/2 are accepted; anything else, or a missing
  // arrangement, answers false and leaves stereo in and stereo out.
  bool setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output) override;

  // Parameters.
  void setParameter(VstInt32 index, float value) override;
  float getParameter(VstInt32 index) override;
  void getParameterLabel(VstInt32 index, char* label) override;
  void getParameterDisplay(VstInt32 index, char* text) override;
  void getParameterName(VstInt32 index, char* text) override;
  bool getParameterProperties(VstInt32 index, VstParameterProperties* properties) override;

  // Identity.
  bool getInputProperties(VstInt32 index, VstPinProperties* properties) override;
  bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override;
  bool getEffectName(char* name) override;
  bool getVendorString(char* text) override;
  bool getProductString(char* text) override;
  VstInt32 getVendorVersion() override { return 2520; }
  VstPlugCategory getPlugCategory() override { return kPlugCategMastering; }

  effect::MeterHandOff& meters() noexcept { return handOff; }
  bool isSuspended() const noexcept { return suspended; }
  bool inputIsStereo() const noexcept { return stereoIn.load(std::memory_order_relaxed); }
  bool outputIsStereo() const noexcept { return stereoOut.load(std::memory_order_relaxed); }
  VstInt32 getHostOutputLatency() const noexcept { return hostOutputLatency; }
  WorkingValues currentWorkingValues() const noexcept { return deriveWorkingValues(snapshot()); }
  // The engine as the audio thread sees it. Only for the audio thread, or while not processing.
  const Engine& engineForAudioThread() const noexcept { return engine; }
  // Runs recomputations that parameter changes left for the audio thread. Processing does this at
  // every piece boundary; call it directly only when the effect is not processing.
  void applyPendingWork() noexcept;

 private:
  KeptValues snapshot() const noexcept;
  float keptValue(int index) const noexcept { return kept[index].load(std::memory_order_relaxed); }
  void requestWork(std::uint32_t work) noexcept {
    pending.fetch_or(work | effect::kPendingDerive, std::memory_order_release);
  }
  // Keeps the value of an index that has a slot and asks for what it recomputes.
  void applyParameter(int index, float value) noexcept;
  // Host latency and block size; the sample rate clamped (or, when replaceOutOfRange, replaced by
  // 44,100) to 22,050..192,000 Hz.
  void readHostSettings(bool replaceOutOfRange);
  // suspend and resume with the engine claimed.
  void suspendClaimed();
  void resumeClaimed();

  float loadPreference(const Preference& preference) const;
  void savePreference(const Preference& preference, float value) const;

  template <typename Sample>
  void processBlock(Sample** inputs, Sample** outputs, VstInt32 sampleFrames) noexcept;

  std::array<std::atomic<float>, kParamSlots> kept{};
  std::atomic<std::uint32_t> pending{0};
  std::atomic<bool> stereoIn{true};
  std::atomic<bool> stereoOut{true};
  effect::MeterHandOff handOff;
  Engine engine{handOff};
  effect::EngineClaim claim;
  // The rate the engine runs at, for any thread: the latency follows it, not a rate the host has set
  // but the engine not yet taken.
  std::atomic<double> engineRate{sampleRate};
  effect::EffectEditorLink* editorLink = nullptr;  // the editor, when it follows the effect
  VstInt32 hostOutputLatency = 0;
  bool suspended = false;
};

}  // namespace emberlet
