/*
 * Puts the shared effect class in front of the host: the constructor starts every kept value
 * neutral, loads the meter preferences through setParameter, then runs rounds of suspend and
 * resume until the DspEngine is fully prepared. Parameter changes from any thread are stored as
 * atomic kept values and turned into pending-work bits, which runPendingWork turns into engine
 * calls. Suspend, resume and a rate change hold the EngineClaim while they touch the engine
 * directly. processBlock takes EngineClaim::Block, passes audio through when the claim is refused,
 * and applies pending work between pieces of at most kMaxPiece samples.
 */
#include "effect/emberline_effect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effect/parameter_texts.h"
#include "platform/settings/settings_store.h"
#include "platform/vst2/aeffeditor.h"

#ifndef EMBERLINE_VENDOR_STRING
#define EMBERLINE_VENDOR_STRING "voq-tonesmith.com"
#endif

namespace effect {

namespace {

// Every edition keeps its meter preferences under the full edition's word.
constexpr const char* kPreferenceKey = "Emberline20";

// One meter preference: its meaning, its value name under the shared key, and the value used when
// nothing valid is stored.
struct PreferenceSpec {
  ParamId id;
  const char* valueName;
  float fallback;
};
constexpr std::array<PreferenceSpec, 6> kPreferences{{
    {ParamId::VuIntegr, "vuintegration", 0.5f},
    {ParamId::VuRefer, "vureference", 0.41f},
    {ParamId::PpmIntegr, "ppmintegration", 0.5f},
    {ParamId::PpmReturn, "ppmreturn", 0.5f},
    {ParamId::OverIndic, "overcounter", 2.0f / 9.0f},
    {ParamId::KnobMode, "knobmode", 1.0f},
}};

// A linear search over six entries; nullptr for any meaning without a preference, which
// loadPreference answers with 0.5 and savePreference with no write.
const PreferenceSpec* preferenceOf(ParamId id) {
  for (const PreferenceSpec& p : kPreferences)
    if (p.id == id) return &p;
  return nullptr;
}

// What a change of each meaning asks the audio thread to recompute, beyond the working values.
std::uint32_t workFor(ParamId id) {
  // Bits combine. Weq, for example, asks for five kinds of work. A meaning not listed gets 0, so
  // only the working values are derived again.
  switch (id) {
    case ParamId::Process: return kPendingClearBuffers;
    // A Mode change also clears the band and sum rings, which hold the other mode's signals.
    case ParamId::Mode: return kPendingResetFilters | kPendingFilters | kPendingTimeConstants | kPendingClearBuffers;
    case ParamId::Speed:
    case ParamId::Release:
    case ParamId::LowRel:
    case ParamId::MidRel:
    case ParamId::HighRel:
    case ParamId::Long: return kPendingTimeConstants;
    case ParamId::HighFreq:
    case ParamId::LowFreq: return kPendingFilters;
    case ParamId::Weq:
      return kPendingFilters | kPendingTimeConstants | kPendingClearBuffers | kPendingResetFilters |
             kPendingResetOversamplers;
    case ParamId::VuIntegr: return kPendingVuSmoothers;
    default: return 0;
  }
}

// A switch's work (clearing the audio among it) is due only when its position flips: hosts resend a flat
// automation lane before every block, and a value that leaves the switch where it was must leave the
// audio alone.
bool switchStays(ParamId id, float previous, float value) {
  // Any meaning that is not one of the three switches never stays, so it always gets its workFor
  // bits.
  const bool isSwitch = id == ParamId::Process || id == ParamId::Mode || id == ParamId::Weq;
  return isSwitch && nearest(previous) == nearest(value);
}

// The parameters that fine tune re-applies, in order.
constexpr std::array<ParamId, 5> kFineTuned{ParamId::Ceiling, ParamId::Drive, ParamId::HighAdjust, ParamId::LowAdjust,
                                            ParamId::Output};

// Builds "My ", the pin's digit, a space, then the direction: index 1 with "Out" gives "My 2 Out".
// Any index outside 0..1 returns false, so the host sees two pins each way.
bool writePin(VstInt32 index, VstPinProperties* properties, const char* direction) {
  if (index < 0 || index > 1) return false;
  char label[kHostTextBytes] = "My ";
  label[3] = static_cast<char>('1' + index);
  label[4] = ' ';
  label[5] = 0;
  // The bound leaves room for the terminator after the five characters already written.
  std::strncat(label, direction, sizeof(label) - std::strlen(label) - 1);
  copyHostText(properties->label, label, sizeof(properties->label));
  // Only the first pin carries the stereo flag.
  properties->flags = index == 0 ? (kVstPinIsActive | kVstPinIsStereo) : kVstPinIsActive;
  return true;
}

}  // namespace

EmberlineEffect::EmberlineEffect(audioMasterCallback audioMaster, const EffectConfig& config,
                                 const EditorFactory& makeEditor)
    : CPresetSystemEffect(audioMaster, config.presets),
      cfg(config),
      engine(std::make_unique<DspEngine>(config, handOff)),
      engineRate(clampedRate()) {
  // Neutral kept values give the engine working values before any preference or program is
  // applied.
  const KeptValues neutral = neutralKeptValues();
  for (int i = 0; i < kParamIdCount; ++i) kept[i].store(neutral[i], std::memory_order_relaxed);
  engine->setWorkingValues(deriveWorkingValues(neutral, cfg, clampedRate()));

  // Preferences go through setParameter, so they are stored and applied like host changes. A
  // meaning absent from this edition gives index -1, which meaningOf maps to None.
  for (const ParamId id : cfg.preferenceLoadOrder) setParameter(cfg.indexOf(id), loadPreference(id));

  setNumInputs(2);
  setNumOutputs(2);
  canProcessReplacing();
  canDoubleReplacing();
  setUniqueID(cfg.presets.uniqueId);
  // The latency is reported from the constructed engine before any resume.
  setInitialDelay(static_cast<VstInt32>(latencyInSamples()));

  readHostSettings();
  applyPendingWork();
  engine->prepareRingPositions();
  engine->resetFilters();
  engine->resetMeterState();

  // WEQ starts off; the next applyPendingWork carries out the work that this flip requested.
  if (cfg.hasOversampling) setParameter(cfg.indexOf(ParamId::Weq), 0.0f);
  applyPendingWork();
  engine->updateFilters();
  engine->updateTimeConstants();
  engine->clearBuffers();

  // The last suspend in the constructor leaves suspended true, so the host's first resume runs
  // resumeClaimed without a nested suspend.
  suspend();
  resume();

  // makeEditor may be empty, in which case the effect has no editor.
  if (makeEditor) setEditor(makeEditor(*this));

  loadEditorDefaults();
  selectProgram(0);

  suspend();
  resume();
  suspend();
}

EmberlineEffect::~EmberlineEffect() {
  // Saves the kept values, in save order, under the shared key.
  for (const ParamId id : cfg.preferenceSaveOrder) savePreference(id, keptValue(id));
}

// ---- preferences ----

float EmberlineEffect::loadPreference(ParamId id) const {
  const PreferenceSpec* spec = preferenceOf(id);
  if (spec == nullptr) return 0.5f;
  // A read gives nothing, or bytes whose size is then checked.
  const auto bytes = settings::SettingsStore(kPreferenceKey).read(spec->valueName);
  // Only a value of exactly one float, finite and normalised, is ours; anything else gives the default.
  if (!bytes || bytes->size() != sizeof(float)) return spec->fallback;
  float value;
  // memcpy reads the bytes as a float without alignment or aliasing concerns.
  std::memcpy(&value, bytes->data(), sizeof value);
  if (!std::isfinite(value) || value < 0.0f || value > 1.0f) return spec->fallback;
  return value;
}

void EmberlineEffect::savePreference(ParamId id, float value) const {
  const PreferenceSpec* spec = preferenceOf(id);
  if (spec == nullptr) return;
  std::uint8_t bytes[sizeof(float)];
  std::memcpy(bytes, &value, sizeof value);
  // Writes the float's own bytes, the same form that loadPreference reads back.
  settings::SettingsStore(kPreferenceKey).write(spec->valueName, bytes);
}

// ---- life ----

double EmberlineEffect::clampedRate() const noexcept {
  // An infinite rate lies beyond an end of the range like any other; only NaN is no rate at all.
  if (std::isnan(sampleRate)) return 44100.0;
  // For example, 8000 becomes 22050, and both 384000 and +infinity become 192000.
  return std::clamp(static_cast<double>(sampleRate), 22050.0, 192000.0);
}

void EmberlineEffect::readHostSettings() {
  // sampleRate is written back clamped, and blockSize falls back to 256 when the host reports less
  // than 1.
  hostOutputLatency = getOutputLatency();
  updateBlockSize();
  sampleRate = static_cast<float>(clampedRate());
  if (blockSize < 1) blockSize = 256;
  engine->setHostRate(sampleRate);
  // Relaxed store: it publishes the rate for readers outside the claim.
  engineRate.store(sampleRate, std::memory_order_relaxed);
}

void EmberlineEffect::suspend() {
  const EngineClaim::Hold hold(claim);
  suspendClaimed();
}

void EmberlineEffect::resume() {
  const EngineClaim::Hold hold(claim);
  resumeClaimed();
}

// Takes the new rate at once: a host may change it while the effect runs, without a suspend and a
// resume of its own.
void EmberlineEffect::setSampleRate(float rate) {
  const EngineClaim::Hold hold(claim);
  sampleRate = rate;
  suspendClaimed();
  resumeClaimed();
}

// No block reads the block size; suspend and resume read it again from the host.
void EmberlineEffect::setBlockSize(VstInt32 size) {
  // blockSize is written only during the claim's settings turn.
  const auto turn = claim.settingsTurn();
  blockSize = size;
}

// Sets suspended before calling resumeClaimed, so that resumeClaimed does not enter suspendClaimed
// again. It sets suspended a second time because resumeClaimed clears it, leaving the engine
// prepared but marked suspended.
void EmberlineEffect::suspendClaimed() {
  engine->redesignVuSmoothers();
  readHostSettings();
  requestWork(0);
  applyPendingWork();
  engine->clearBuffers();
  engine->resetFilters();
  engine->resetOversamplers();
  // Without oversampling, filters and time constants are brought up to date here as well.
  if (!cfg.hasOversampling) {
    engine->updateFilters();
    engine->updateTimeConstants();
  }
  engine->clearBuffers();
  engine->resetFilters();
  engine->resetMeterState();
  if (EffectEditorLink* link = editorLink()) link->resetMeters();
  suspended = true;
  resumeClaimed();
  suspended = true;
}

void EmberlineEffect::resumeClaimed() {
  // A resume while not suspended suspends first. That suspend calls back here with suspended true,
  // so the nesting stops at one level.
  if (!suspended) suspendClaimed();
  readHostSettings();
  // Reported again after readHostSettings, because the latency's base depends on the rate band.
  setInitialDelay(static_cast<VstInt32>(latencyInSamples()));
  requestWork(0);
  applyPendingWork();
  engine->prepareRingPositions();
  engine->clearBuffers();
  engine->resetFilters();
  engine->resetOversamplers();
  engine->updateFilters();
  engine->updateTimeConstants();
  if (EffectEditorLink* link = editorLink()) link->updateLatencyDisplays();
  latencyHook();
  suspended = false;
}

// The base comes from the rate band in use: 96000 Hz picks the middle value, and the oversampler's
// latency is added only where the edition counts it.
float EmberlineEffect::latencyInSamples() {
  const int oversampler = cfg.oversamplerLatency ? engine->oversampler(0).getLatency() : 0;
  return static_cast<float>(oversampler + cfg.latencyBase.at(rateInUse()));
}

float EmberlineEffect::latencyInMs() {
  const double inUse = rateInUse();
  // A rate outside 20000..200000, including 0, counts as 44100, so the division always has a
  // positive divisor.
  const double rate = inUse < 20000.0 || inUse > 200000.0 ? 44100.0 : inUse;
  return static_cast<float>(latencyInSamples() * 1000.0 / rate);
}

float EmberlineEffect::peakWindowLength() {
  return static_cast<float>(cfg.peakWindowLength.at(rateInUse()));
}
float EmberlineEffect::delayRingLength() {
  return static_cast<float>(cfg.delayRingLength.at(rateInUse()));
}

// ---- parameters ----

KeptValues EmberlineEffect::snapshot() const noexcept {
  KeptValues values;
  // Relaxed loads one at a time: a snapshot may mix values stored at slightly different moments.
  for (int i = 0; i < kParamIdCount; ++i) values[i] = kept[i].load(std::memory_order_relaxed);
  return values;
}

WorkingValues EmberlineEffect::currentWorkingValues() const noexcept {
  return deriveWorkingValues(snapshot(), cfg, rateInUse());
}

void EmberlineEffect::runPendingWork() noexcept {
  // Takes and clears every bit in one step, so a request made while this work runs stays for the
  // next call.
  const std::uint32_t work = pending.exchange(0, std::memory_order_acquire);
  if (work == 0) return;
  // Derived at the engine's host rate, the rate its filters and rings were set up for.
  engine->setWorkingValues(deriveWorkingValues(snapshot(), cfg, engine->getHostRate()));
  if (work & kPendingVuSmoothers) engine->redesignVuSmoothers();
  if (work & kPendingFilters) engine->updateFilters();
  if (work & kPendingTimeConstants) engine->updateTimeConstants();
  if (work & kPendingClearBuffers) engine->clearBuffers();
  if (work & kPendingResetFilters) engine->resetFilters();
  if (work & kPendingResetOversamplers) engine->resetOversamplers();
}

float EmberlineEffect::storedValue(ParamId id, float value) noexcept {
  // An off value of the reserved switch reaches the program as given; an on value as raised.
  if (id == ParamId::Reserved && value >= 0.06125f) return reservedLaw(value).kept;
  return value;
}

void EmberlineEffect::applyParameter(ParamId id, float value) {
  switch (id) {
    case ParamId::ChannelSelector: {
      // Compared in hundredths: 0.504 and 0.507 both give 50, so the audio is left alone.
      const double previous = channelSelector.exchange(value, std::memory_order_relaxed);
      if (static_cast<int>(100.0 * value) != static_cast<int>(100.0 * previous))
        requestWork(kPendingClearBuffers | kPendingResetFilters | kPendingResetOversamplers);
      const ChannelChoice choice = channelChoice(value);
      // The selector is kept only as MonoStereo and LR; getParameter rebuilds its value from those
      // two.
      keep(ParamId::MonoStereo, choice.monoStereo);
      keep(ParamId::LR, choice.lr);
      requestWork(0);
      return;
    }
    case ParamId::FineTune:
      keep(id, value);
      requestWork(0);
      // Sends the five tuned parameters through setParameter again, in kFineTuned order, so they
      // are applied and stored under the new fine tune.
      for (const ParamId tuned : kFineTuned) setParameter(cfg.indexOf(tuned), keptValue(tuned));
      return;
    case ParamId::Reserved:
      keep(id, reservedLaw(value).kept);
      requestWork(0);
      return;
    case ParamId::OverIndic:
      keep(id, overIndicQuantized(value));
      requestWork(0);
      return;
    case ParamId::ProgramOnly:
    case ParamId::None:
    case ParamId::Count: return;
    default: {
      // The exchange hands back the previous value, which switchStays needs.
      const float previous = kept[toInt(id)].exchange(value, std::memory_order_relaxed);
      requestWork(switchStays(id, previous, value) ? 0 : workFor(id));
      return;
    }
  }
}

void EmberlineEffect::setParameter(VstInt32 index, float value) {
  // A value that does not pass sanitizeNormalized is neither stored nor shown to the editor.
  if (!sanitizeNormalized(value)) return;
  const ParamId id = cfg.meaningOf(index);
  if (isLoadingProgram()) {
    // During a program load, the value is only applied; the program already holds it.
    applyParameter(id, value);
  } else {
    // Stored before it is applied: a program load on another thread then either applies this value
    // too or is seen here, and what the program holds is applied again.
    const std::uint32_t stamp = loadStamp();
    const float stored = storedValue(id, value);
    // The stored form may differ from the applied one, as storedValue shows for the reserved
    // switch.
    CPresetSystemEffect::setParameter(index, stored);
    if (std::find(cfg.globalParams.begin(), cfg.globalParams.end(), id) != cfg.globalParams.end())
      setValueInAllPrograms(index, stored);
    applyParameter(id, value);
    // The guard keeps the program read within the preset system's parameter count.
    if (loadRanSince(stamp) && presetConfig().numParams > index)
      applyParameter(id, programValue(getCurrentProgramIndex(), index));
  }
  // The editor gets the value as it arrived, not the stored form.
  if (EffectEditorLink* link = editorLink()) link->parameterChanged(index, value);
}

float EmberlineEffect::getParameter(VstInt32 index) {
  const ParamId id = cfg.meaningOf(index);
  switch (id) {
    // Program-only values live in the program, not among the kept values.
    case ParamId::ProgramOnly: return CPresetSystemEffect::getParameter(index);
    case ParamId::ChannelSelector:
      return channelSelectorValue(keptValue(ParamId::MonoStereo), keptValue(ParamId::LR));
    case ParamId::None:
    case ParamId::Count: return 0.0f;
    default: return keptValue(id);
  }
}

void EmberlineEffect::getParameterName(VstInt32 index, char* text) {
  copyHostText(text, paramText(cfg.meaningOf(index)).name);
}

void EmberlineEffect::getParameterLabel(VstInt32 index, char* label) {
  copyHostText(label, paramText(cfg.meaningOf(index)).label);
}

void EmberlineEffect::getParameterDisplay(VstInt32 index, char* text) {
  const KeptValues values = snapshot();
  // A single snapshot feeds both the display text and the derived values, so the two agree.
  formatParamDisplay(cfg.meaningOf(index), values, deriveWorkingValues(values, cfg, rateInUse()), cfg, text);
}

float EmberlineEffect::getValueForDisplay(VstInt32 index) {
  const KeptValues values = snapshot();
  return paramValueForDisplay(cfg.meaningOf(index), values, deriveWorkingValues(values, cfg, rateInUse()));
}

bool EmberlineEffect::getParameterProperties(VstInt32 index, VstParameterProperties* properties) {
  return paramProperties(cfg.meaningOf(index), properties);
}

float EmberlineEffect::kneeTransfer(float level) {
  return effect::kneeTransfer(level, kneeLaw(keptValue(ParamId::Knee)));
}

float EmberlineEffect::makeupGain() { return static_cast<float>(currentWorkingValues().makeupGain); }

// ---- identity ----

bool EmberlineEffect::getInputProperties(VstInt32 index, VstPinProperties* properties) {
  return writePin(index, properties, "In");
}

bool EmberlineEffect::getOutputProperties(VstInt32 index, VstPinProperties* properties) {
  return writePin(index, properties, "Out");
}

bool EmberlineEffect::getEffectName(char* name) {
  copyHostText(name, cfg.effectName);
  return true;
}

bool EmberlineEffect::getVendorString(char* text) {
  copyHostText(text, EMBERLINE_VENDOR_STRING);
  return true;
}

bool EmberlineEffect::getProductString(char* text) {
  copyHostText(text, cfg.productString);
  return true;
}

// An editor that is not an EffectEditorLink gives nullptr, and each caller then skips its editor
// call.
EffectEditorLink* EmberlineEffect::editorLink() const noexcept { return dynamic_cast<EffectEditorLink*>(getEditor()); }

// ---- audio ----

template <typename Sample>
void EmberlineEffect::processBlock(Sample** inputs, Sample** outputs, VstInt32 sampleFrames) noexcept {
  // A missing first channel on either side leaves the block untouched.
  if (inputs == nullptr || outputs == nullptr || inputs[0] == nullptr || outputs[0] == nullptr) return;
  // Pins are asked once per block; a missing second channel falls back to the first.
  const Sample* inL = inputs[0];
  const Sample* inR = isInputConnected(1) && inputs[1] != nullptr ? inputs[1] : inL;
  Sample* outL = outputs[0];
  Sample* outR = isOutputConnected(1) && outputs[1] != nullptr ? outputs[1] : outL;

  // While the claim is held elsewhere, the block passes its input straight through.
  const EngineClaim::Block block(claim);
  if (!block) return passThrough(inL, inR, outL, outR, sampleFrames);

  // Hosts that call with one sample at a time make every block a single piece, whose counts and offsets
  // the loop would work out for nothing.
  if (sampleFrames == 1) {
    applyPendingWork();
    engine->processPiece(inL, inR, outL, outR, 1);
    engine->publishOverFlags();
    return;
  }
  // A block of 150 frames runs as pieces of 64, 64 and 22, with pending work applied before each
  // one.
  for (VstInt32 done = 0; done < sampleFrames;) {
    const int n = std::min<VstInt32>(kMaxPiece, sampleFrames - done);
    // Parameter changes from other threads take effect here, between pieces.
    applyPendingWork();
    engine->processPiece(inL + done, inR + done, outL + done, outR + done, n);
    done += n;
  }
  // Over flags are published once per block, after the last piece.
  engine->publishOverFlags();
}

void EmberlineEffect::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
  // The single-precision path runs the same template as the double-precision one.
  processBlock(inputs, outputs, sampleFrames);
}

void EmberlineEffect::processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames) {
  processBlock(inputs, outputs, sampleFrames);
}

}  // namespace effect
