#include "editions/emberlet/emberlet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "editions/emberlet/laws.h"
#include "editions/emberlet/parameter_texts.h"
#include "platform/settings/settings_store.h"
#include "platform/vst2/aeffeditor.h"

#ifndef EMBERLINE_VENDOR_STRING
#define EMBERLINE_VENDOR_STRING "voq-tonesmith.com"
#endif

namespace emberlet {

namespace {

constexpr double kLowestRate = 22050.0;
constexpr double kHighestRate = 192000.0;
constexpr double kFallbackRate = 44100.0;
constexpr VstInt32 kFallbackBlockSize = 256;

// What a change of each index asks the audio thread to recompute, beyond the working values.
std::uint32_t workFor(int index) noexcept {
  switch (index) {
    case kProcess: return effect::kPendingClearBuffers;
    case kSpeed:
    case kReleaseMul: return effect::kPendingTimeConstants;
    case kLowAdjust:
    case kHighAdjust: return effect::kPendingFilters;
    case kVuIntegr: return effect::kPendingVuSmoothers;
    default: return 0;
  }
}

// The host's rate as the effect takes it: within 22,050..192,000 Hz, else clamped to that range or,
// when replaceOutOfRange, replaced by 44,100.
double takenRate(double rate, bool replaceOutOfRange) noexcept {
  if (rate >= kLowestRate && rate <= kHighestRate) return rate;
  const bool replace = replaceOutOfRange || !std::isfinite(rate);
  return replace ? kFallbackRate : std::clamp(rate, kLowestRate, kHighestRate);
}

bool isGlobal(int index) noexcept {
  return std::find(kGlobalParams.begin(), kGlobalParams.end(), index) != kGlobalParams.end();
}

// "My 1 In", "My 2 Out": pin 0 carries the stereo pair.
bool writePin(VstInt32 index, VstPinProperties* properties, const char* direction) noexcept {
  if (index < 0 || index > 1 || properties == nullptr) return false;
  char label[kHostTextBytes] = "My ? ";
  label[3] = static_cast<char>('1' + index);
  std::strncat(label, direction, sizeof(label) - std::strlen(label) - 1);
  copyHostText(properties->label, label, sizeof(properties->label));
  properties->flags = index == 0 ? (kVstPinIsActive | kVstPinIsStereo) : kVstPinIsActive;
  return true;
}

struct Arrangement {
  VstInt32 inputs;
  VstInt32 outputs;
  bool stereoIn;
  bool stereoOut;
};
constexpr std::array<Arrangement, 3> kArrangements{{{1, 1, false, false}, {1, 2, false, true}, {2, 2, true, true}}};

}  // namespace

Emberlet::Emberlet(audioMasterCallback audioMaster, const EditorFactory& makeEditor)
    : CPresetSystemEffect(audioMaster, editionPresets()) {
  const KeptValues neutral = neutralKeptValues();
  for (int i = 0; i < kParamSlots; ++i) kept[i].store(neutral[i], std::memory_order_relaxed);
  engine.setWorkingValues(deriveWorkingValues(neutral));

  for (const Preference& preference : kPreferences) setParameter(preference.index, loadPreference(preference));

  setNumInputs(2);
  setNumOutputs(2);
  canProcessReplacing();
  canDoubleReplacing();
  setUniqueID(editionPresets().uniqueId);
  setInitialDelay(static_cast<VstInt32>(latencyInSamples()));

  readHostSettings(false);
  applyPendingWork();
  engine.placeWritePosition();
  engine.resetFilters();
  engine.resetMeters();
  engine.updateFilters();
  engine.updateTimeConstants();
  engine.clearBuffers();

  if (makeEditor) {
    setEditor(makeEditor(*this));
    editorLink = dynamic_cast<effect::EffectEditorLink*>(getEditor());
  }

  loadEditorDefaults();
  selectProgram(0);
  suspend();
}

Emberlet::~Emberlet() {
  for (const Preference& preference : kPreferences)
    if (preference.saved) savePreference(preference, keptValue(preference.index));
}

// ---- preferences ----

float Emberlet::loadPreference(const Preference& preference) const {
  const auto bytes = settings::SettingsStore(kPreferenceKey).read(preference.valueName);
  // Only a value of exactly one float, finite and normalised, is ours; anything else gives the default.
  if (!bytes || bytes->size() != sizeof(float)) return preference.fallback;
  float value;
  std::memcpy(&value, bytes->data(), sizeof value);
  if (!std::isfinite(value) || value < 0.0f || value > 1.0f) return preference.fallback;
  return value;
}

void Emberlet::savePreference(const Preference& preference, float value) const {
  std::uint8_t bytes[sizeof(float)];
  std::memcpy(bytes, &value, sizeof value);
  settings::SettingsStore(kPreferenceKey).write(preference.valueName, bytes);
}

// ---- life ----

void Emberlet::readHostSettings(bool replaceOutOfRange) {
  hostOutputLatency = getOutputLatency();
  updateBlockSize();
  sampleRate = static_cast<float>(takenRate(sampleRate, replaceOutOfRange));
  if (blockSize < 1) blockSize = kFallbackBlockSize;
  engine.setRate(sampleRate);
  engineRate.store(sampleRate, std::memory_order_relaxed);
}

void Emberlet::suspend() {
  const effect::EngineClaim::Hold hold(claim);
  suspendClaimed();
}

void Emberlet::resume() {
  const effect::EngineClaim::Hold hold(claim);
  resumeClaimed();
}

void Emberlet::setSampleRate(float rate) {
  const effect::EngineClaim::Hold hold(claim);
  // A rate out of range counts as 44,100, as it does when a resume takes it up; the suspend below
  // would clamp it instead.
  sampleRate = static_cast<float>(takenRate(rate, true));
  suspendClaimed();
  resumeClaimed();
}

// No block reads the block size; suspend and resume read it again from the host.
void Emberlet::setBlockSize(VstInt32 size) {
  const auto turn = claim.settingsTurn();
  blockSize = size;
}

void Emberlet::suspendClaimed() {
  engine.resetVuSmoothers();
  readHostSettings(false);
  requestWork(0);
  applyPendingWork();
  engine.clearBuffers();
  engine.resetFilters();
  engine.updateFilters();
  engine.updateTimeConstants();
  engine.clearBuffers();
  engine.resetFilters();
  engine.resetMeters();
  if (editorLink != nullptr) editorLink->resetMeters();
  suspended = true;
  resumeClaimed();
  suspended = true;
}

void Emberlet::resumeClaimed() {
  if (!suspended) suspendClaimed();
  readHostSettings(true);
  setInitialDelay(static_cast<VstInt32>(latencyInSamples()));
  requestWork(0);
  applyPendingWork();
  engine.placeWritePosition();
  engine.setVuSmootherRate(sampleRate);
  engine.clearBuffers();
  engine.resetFilters();
  engine.updateFilters();
  engine.updateTimeConstants();
  if (editorLink != nullptr) editorLink->updateLatencyDisplays();
  latencyHook();
  suspended = false;
}

float Emberlet::latencyInSamples() {
  return static_cast<float>(latencyForRate(engineRate.load(std::memory_order_relaxed)));
}

float Emberlet::latencyInMs() {
  const double rate = engineRate.load(std::memory_order_relaxed);
  return static_cast<float>(latencyMs(latencyForRate(rate), rate));
}

// ---- parameters ----

KeptValues Emberlet::snapshot() const noexcept {
  KeptValues values;
  for (int i = 0; i < kParamSlots; ++i) values[i] = kept[i].load(std::memory_order_relaxed);
  return values;
}

void Emberlet::applyPendingWork() noexcept {
  // A plain load is far cheaper than the exchange, and nearly every piece finds nothing to do; work
  // asked for after the load is found at the next piece, as it would be after the exchange.
  if (pending.load(std::memory_order_relaxed) == 0) return;
  const std::uint32_t work = pending.exchange(0, std::memory_order_acquire);
  if (work == 0) return;
  engine.setWorkingValues(deriveWorkingValues(snapshot()));
  if (work & effect::kPendingVuSmoothers) engine.retuneVuSmoothers();
  if (work & effect::kPendingFilters) engine.updateFilters();
  if (work & effect::kPendingTimeConstants) engine.updateTimeConstants();
  if (work & effect::kPendingClearBuffers) engine.clearBuffers();
}

void Emberlet::applyParameter(int index, float value) noexcept {
  if (!hasSlot(index)) return;
  const float previous =
      kept[index].exchange(index == kOverIndic ? effect::overIndicQuantized(value) : value, std::memory_order_relaxed);
  // Process clears the audio only when it flips: hosts resend a flat automation lane before every block.
  const bool processStays = index == kProcess && effect::nearest(previous) == effect::nearest(value);
  requestWork(processStays ? 0 : workFor(index));
}

void Emberlet::setParameter(VstInt32 index, float value) {
  // Whatever arrives, only a normalised value reaches the laws: NaN is refused, the rest clamped.
  if (!effect::sanitizeNormalized(value)) return;
  if (isLoadingProgram()) {
    applyParameter(index, value);
  } else {
    // Stored before it is applied: a program load on another thread then either applies this value
    // too or is seen here, and what the program holds is applied again.
    const std::uint32_t stamp = loadStamp();
    CPresetSystemEffect::setParameter(index, value);
    if (isGlobal(index)) setValueInAllPrograms(index, value);
    applyParameter(index, value);
    if (loadRanSince(stamp) && index < kNumParams) applyParameter(index, programValue(getCurrentProgramIndex(), index));
  }
  if (editorLink != nullptr) editorLink->parameterChanged(index, value);
}

float Emberlet::getParameter(VstInt32 index) {
  if (isProgramOnly(index)) return CPresetSystemEffect::getParameter(index);
  return hasSlot(index) ? keptValue(index) : 0.0f;
}

void Emberlet::getParameterName(VstInt32 index, char* text) {
  copyHostText(text, parameterName(index));
}

void Emberlet::getParameterLabel(VstInt32 index, char* label) {
  copyHostText(label, parameterLabel(index));
}

void Emberlet::getParameterDisplay(VstInt32 index, char* text) {
  const KeptValues values = snapshot();
  formatParameterDisplay(index, values, deriveWorkingValues(values), text);
}

float Emberlet::getValueForDisplay(VstInt32 index) {
  const KeptValues values = snapshot();
  return parameterValueForDisplay(index, values, deriveWorkingValues(values));
}

bool Emberlet::getParameterProperties(VstInt32 index, VstParameterProperties* properties) {
  return parameterProperties(index, properties);
}

float Emberlet::kneeTransfer(float level) {
  return effect::kneeTransfer(level, effect::kneeLaw(keptValue(kKnee)));
}

float Emberlet::makeupGain() {
  return static_cast<float>(currentWorkingValues().makeupValue);
}

bool Emberlet::setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output) {
  Arrangement chosen{0, 0, true, true};
  bool accepted = false;
  if (input != nullptr && output != nullptr) {
    for (const Arrangement& a : kArrangements) {
      if (a.inputs == input->numChannels && a.outputs == output->numChannels) {
        chosen = a;
        accepted = true;
      }
    }
  }
  stereoIn.store(chosen.stereoIn, std::memory_order_relaxed);
  stereoOut.store(chosen.stereoOut, std::memory_order_relaxed);
  return accepted;
}

// ---- identity ----

bool Emberlet::getInputProperties(VstInt32 index, VstPinProperties* properties) {
  return writePin(index, properties, "In");
}

bool Emberlet::getOutputProperties(VstInt32 index, VstPinProperties* properties) {
  return writePin(index, properties, "Out");
}

bool Emberlet::getEffectName(char* name) {
  copyHostText(name, "VOQ Emberlet");
  return true;
}

bool Emberlet::getVendorString(char* text) {
  copyHostText(text, EMBERLINE_VENDOR_STRING);
  return true;
}

bool Emberlet::getProductString(char* text) {
  copyHostText(text, "VOQ Emberlet - analog track saturation & compression emulator");
  return true;
}

// ---- audio ----

template <typename Sample>
void Emberlet::processBlock(Sample** inputs, Sample** outputs, VstInt32 sampleFrames) noexcept {
  const effect::EngineClaim::Block block(claim);
  if (sampleFrames > 0 && inputs != nullptr && outputs != nullptr && inputs[0] != nullptr && outputs[0] != nullptr) {
    // The pins are asked once per call, never per sample: each question is a call into the host.
    const bool stereoInput = stereoIn.load(std::memory_order_relaxed) && isInputConnected(1);
    const bool stereoOutput = stereoOut.load(std::memory_order_relaxed) && isOutputConnected(1);
    const Sample* inL = inputs[0];
    const Sample* inR = stereoInput && inputs[1] != nullptr ? inputs[1] : inL;
    Sample* outL = outputs[0];
    Sample* outR = stereoOutput && outputs[1] != nullptr ? outputs[1] : outL;
    if (!block) return effect::passThrough(inL, inR, outL, outR, sampleFrames);

    for (VstInt32 done = 0; done < sampleFrames;) {
      const int n = std::min<VstInt32>(kMaxPiece, sampleFrames - done);
      // Parameter changes from other threads take effect here, between pieces.
      applyPendingWork();
      engine.processPiece(inL + done, inR + done, outL + done, outR + done, n, stereoInput);
      done += n;
    }
  }
  if (block) engine.latchOverFlags();
}

void Emberlet::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
  processBlock(inputs, outputs, sampleFrames);
}

void Emberlet::processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames) {
  processBlock(inputs, outputs, sampleFrames);
}

}  // namespace emberlet
