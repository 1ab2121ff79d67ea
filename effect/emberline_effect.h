// The Emberline effect shared by the full and the first edition: parameters, per-user meter
// preferences, life cycle, latency and processing. What differs between editions is data in an
// EffectConfig.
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
#include <functional>
#include <memory>

#include "effect/dsp_engine.h"
#include "effect/effect_config.h"
#include "effect/engine_claim.h"
#include "effect/parameter_laws.h"
#include "effect/working_values.h"
#include "presets/preset_system_effect.h"

class AEffEditor;

namespace effect {

// What the effect tells its editor. The edition's editor implements it.
class EffectEditorLink {
 public:
  virtual ~EffectEditorLink() = default;
  // Every parameter change, also of indices the host never sees.
  virtual void parameterChanged(VstInt32 index, float value) = 0;
  virtual void resetMeters() = 0;
  virtual void updateLatencyDisplays() = 0;
};

// Recomputations a parameter change asks for, run by the audio thread at the next piece boundary.
enum PendingWork : std::uint32_t {
  kPendingDerive = 1u << 0,  // working values changed
  kPendingFilters = 1u << 1,
  kPendingTimeConstants = 1u << 2,
  kPendingClearBuffers = 1u << 3,
  kPendingResetFilters = 1u << 4,
  kPendingResetOversamplers = 1u << 5,
  kPendingVuSmoothers = 1u << 6,
};

class EmberlineEffect : public CPresetSystemEffect {
 public:
  using EditorFactory = std::function<std::unique_ptr<AEffEditor>(EmberlineEffect&)>;

  EmberlineEffect(audioMasterCallback audioMaster, const EffectConfig& config, const EditorFactory& makeEditor);
  ~EmberlineEffect() override;

  // Own operations.
  virtual float getValueForDisplay(VstInt32 index);
  virtual float kneeTransfer(float level);
  virtual float makeupGain();
  virtual bool reservedFlag() { return false; }
  virtual float latencyInMs();
  virtual float latencyInSamples();
  virtual float peakWindowLength();
  virtual float delayRingLength();
  virtual bool latencyHook() { return true; }

  // Life.
  void suspend() override;
  void resume() override;
  void setSampleRate(float rate) override;
  void setBlockSize(VstInt32 size) override;

  // Audio.
  void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
  void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames) override;
  bool setProcessPrecision(VstInt32 precision) override { return true; }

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
  VstInt32 getVendorVersion() override { return cfg.vendorVersion; }
  VstPlugCategory getPlugCategory() override { return kPlugCategMastering; }

  const EffectConfig& config() const noexcept { return cfg; }
  MeterHandOff& meters() noexcept { return handOff; }
  bool isSuspended() const noexcept { return suspended; }
  VstInt32 getHostOutputLatency() const noexcept { return hostOutputLatency; }
  // The kept normalised value of a meaning, and the working values derived from all of them.
  float keptValue(ParamId id) const noexcept { return kept[toInt(id)].load(std::memory_order_relaxed); }
  WorkingValues currentWorkingValues() const noexcept;
  // The engine as the audio thread sees it. Only for the audio thread, or while not processing.
  const DspEngine& engineForAudioThread() const noexcept { return *engine; }
  // Runs recomputations that parameter changes left for the audio thread. Processing does this at
  // every piece boundary; call it directly only when the effect is not processing.
  void applyPendingWork() noexcept {
    // Nearly every piece finds nothing to do: a plain load, inline, answers that without the call and
    // the locked exchange. A request it misses is seen at the next piece, as one that came a moment
    // later would be.
    if (pending.load(std::memory_order_relaxed) != 0) runPendingWork();
  }

 private:
  KeptValues snapshot() const noexcept;
  // The host's rate clamped to the range the effect works in; read where the rate is taken (at
  // construction, and with the engine claimed).
  double clampedRate() const noexcept;
  // The rate the engine runs at, for any thread.
  double rateInUse() const noexcept { return engineRate.load(std::memory_order_relaxed); }
  void keep(ParamId id, float value) noexcept { kept[toInt(id)].store(value, std::memory_order_relaxed); }
  void requestWork(std::uint32_t work) noexcept { pending.fetch_or(work | kPendingDerive, std::memory_order_release); }
  // What the program stores for a value of a meaning.
  static float storedValue(ParamId id, float value) noexcept;
  // Sets the kept value and asks for the recomputations of that meaning.
  void applyParameter(ParamId id, float value);
  void readHostSettings();
  // suspend and resume with the engine claimed.
  void suspendClaimed();
  void resumeClaimed();
  void runPendingWork() noexcept;
  void prepareEngine();  // working values, ring positions, filters and time constants
  EffectEditorLink* editorLink() const noexcept;

  float loadPreference(ParamId id) const;
  void savePreference(ParamId id, float value) const;

  template <typename Sample>
  void processBlock(Sample** inputs, Sample** outputs, VstInt32 sampleFrames) noexcept;

  const EffectConfig& cfg;
  std::array<std::atomic<float>, kParamIdCount> kept{};
  std::atomic<double> channelSelector{0.0};
  std::atomic<std::uint32_t> pending{0};
  MeterHandOff handOff;
  std::unique_ptr<DspEngine> engine;
  EngineClaim claim;
  std::atomic<double> engineRate;
  VstInt32 hostOutputLatency = 0;
  bool suspended = false;
};

}  // namespace effect
