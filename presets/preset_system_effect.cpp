#include "presets/preset_system_effect.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/vst2/aeffeditor.h"
#include "presets/preset_view.h"

namespace {

constexpr std::size_t kChunkVersionOffset = 0;
constexpr std::size_t kChunkIdOffset = 4;
constexpr std::size_t kChunkCountOffset = 8;
constexpr std::size_t kChunkCurrentOffset = 12;
constexpr std::size_t kChunkHeaderWords = presets::kBankChunkHeaderBytes / 4;

// The store only ever holds normalised values; NaN has no sensible place in the range.
float normalised(float value) noexcept {
  return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

}  // namespace

// Held while a program is loaded: serialises loads, names the loading thread and keeps the load
// sequence odd. Loads nest (a chunk load selects a program).
class CPresetSystemEffect::LoadingScope {
 public:
  explicit LoadingScope(CPresetSystemEffect& effect) : effect(effect), lock(effect.loadLock) {
    if (effect.loadDepth++ > 0) return;
    effect.loadingThread.store(std::this_thread::get_id(), std::memory_order_release);
    effect.loadSequence.fetch_add(1, std::memory_order_seq_cst);
  }
  ~LoadingScope() {
    if (--effect.loadDepth > 0) return;
    effect.loadSequence.fetch_add(1, std::memory_order_seq_cst);
    effect.loadingThread.store(std::thread::id(), std::memory_order_release);
  }
  LoadingScope(const LoadingScope&) = delete;
  LoadingScope& operator=(const LoadingScope&) = delete;

 private:
  CPresetSystemEffect& effect;
  std::lock_guard<std::recursive_mutex> lock;
};

CPresetSystemEffect::CPresetSystemEffect(audioMasterCallback audioMaster, const presets::PresetConfig& config)
    : AudioEffectX(audioMaster, 1, config.numParams),
      config(config),
      store(config.numParams, config.numPrograms),
      chunkBuffer(presets::bankChunkBytes(store.numParams(), store.numPrograms()), std::uint8_t{0}) {
  setUniqueID(config.uniqueId);
  programsAreChunks(true);
  curProgram = 0;
  initFactoryPresets();
}

CPresetSystemEffect::~CPresetSystemEffect() = default;

void CPresetSystemEffect::initFactoryPresets() {
  const std::size_t count = std::min(config.factoryPrograms.size(), static_cast<std::size_t>(store.numPrograms()));
  for (std::size_t k = 0; k < count; ++k) {
    const presets::FactoryProgram& factory = config.factoryPrograms[k];
    const int program = static_cast<int>(k);
    store.setName(program, factory.name);
    for (int i = 0; i < store.numParams(); ++i) {
      const auto at = static_cast<std::size_t>(i);
      store.setValue(program, i, at < factory.values.size() ? normalised(factory.values[at]) : 0.0f);
    }
  }
}

presets::PresetView* CPresetSystemEffect::presetView() const noexcept {
  return dynamic_cast<presets::PresetView*>(editor.get());
}

void CPresetSystemEffect::loadEditorDefaults() {
  if (presets::PresetView* view = presetView()) view->loadDefaults();
}

void CPresetSystemEffect::setParameter(VstInt32 index, float value) {
  const VstInt32 program = getCurrentProgramIndex();
  if (!store.hasParameter(index) || !store.hasProgram(program) || std::isnan(value)) return;
  store.setValue(program, index, normalised(value));
}

float CPresetSystemEffect::getParameter(VstInt32 index) {
  const VstInt32 program = getCurrentProgramIndex();
  if (!store.hasParameter(index) || !store.hasProgram(program)) return -1.0f;
  return store.value(program, index);
}

void CPresetSystemEffect::selectProgram(VstInt32 n) {
  if (!store.hasProgram(n)) return;
  {
    LoadingScope loading(*this);
    curProgram = 0;
    currentProgram.store(n, std::memory_order_relaxed);
    std::vector<float> applied(static_cast<std::size_t>(store.numParams()));
    for (VstInt32 i = 0; i < store.numParams(); ++i) {
      applied[static_cast<std::size_t>(i)] = store.value(n, i);
      setParameter(i, applied[static_cast<std::size_t>(i)]);
    }
    // Automation on another thread may have stored into this program after its value was read here
    // and been overwritten by the value applied here: apply what the program holds now. Bounded, so
    // that a flood of automation cannot hold the load; the automation re-applies on its side too.
    constexpr int kSettlingPasses = 4;
    for (int pass = 0; pass < kSettlingPasses; ++pass) {
      bool changed = false;
      for (VstInt32 i = 0; i < store.numParams(); ++i) {
        const float now = store.value(n, i);
        float& was = applied[static_cast<std::size_t>(i)];
        if (std::bit_cast<std::uint32_t>(now) == std::bit_cast<std::uint32_t>(was)) continue;
        was = now;
        setParameter(i, now);
        changed = true;
      }
      if (!changed) break;
    }
  }
  // The host learns that the plug-in's state changed from a complete edit gesture.
  updateDisplay();
  beginEdit(0);
  endEdit(0);
}

void CPresetSystemEffect::setCurrentProgramName(const char* text) {
  const VstInt32 program = getCurrentProgramIndex();
  if (text != nullptr && store.hasProgram(program)) store.setName(program, text);
  updateDisplay();
}

void CPresetSystemEffect::setProgramName(char* name) {
  const VstInt32 program = getCurrentProgramIndex();
  if (name == nullptr || !store.hasProgram(program)) return;
  presets::ProgramNameText bounded{};
  std::memcpy(bounded.data(), name, presets::programNameLength(name));
  store.setName(program, bounded.data());
  if (presets::PresetView* view = presetView()) view->showProgramName(presets::shownProgramName(bounded.data()).data());
}

void CPresetSystemEffect::getProgramName(char* name) {
  if (name == nullptr) return;
  const VstInt32 program = getCurrentProgramIndex();
  if (!store.hasProgram(program)) {
    *name = 0;
    return;
  }
  presets::copyProgramName(store.name(program), name);
}

bool CPresetSystemEffect::getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) {
  if (text == nullptr || !store.hasProgram(index)) return false;
  presets::copyProgramName(store.name(index), text);
  return true;
}

VstInt32 CPresetSystemEffect::getChunk(void** data, bool isPreset) {
  if (data == nullptr) return 0;
  const std::lock_guard lock(loadLock);
  std::uint8_t* chunk = chunkBuffer.data();
  std::fill(chunkBuffer.begin(), chunkBuffer.end(), std::uint8_t{0});
  presets::storeWord(chunk + kChunkVersionOffset, kChunkVersion);
  presets::storeWord(chunk + kChunkIdOffset, static_cast<std::uint32_t>(getUniqueID()));
  presets::storeWord(chunk + kChunkCountOffset, static_cast<std::uint32_t>(store.numPrograms()));
  presets::storeWord(chunk + kChunkCurrentOffset, static_cast<std::uint32_t>(getCurrentProgramIndex()));
  store.copyBytesTo(std::span(chunkBuffer).subspan(presets::kBankChunkHeaderBytes));
  *data = chunk;
  return static_cast<VstInt32>(chunkBuffer.size());
}

bool CPresetSystemEffect::normaliseChunkCopy() {
  std::uint8_t* chunk = chunkBuffer.data();
  const auto id = static_cast<std::uint32_t>(getUniqueID());
  const std::uint32_t version = presets::loadWord(chunk + kChunkVersionOffset);
  const std::uint32_t chunkId = presets::loadWord(chunk + kChunkIdOffset);
  // The version word is not a palindrome, so together with the ID it tells the byte order even for
  // an ID that reads the same both ways.
  const bool native = chunkId == id && version == kChunkVersion;
  const bool swapped = chunkId == presets::byteSwapped(id) && version == presets::byteSwapped(kChunkVersion);
  if (!native && !swapped) return false;

  const std::size_t recordBytes = store.recordBytes();
  std::uint8_t* records = chunk + presets::kBankChunkHeaderBytes;
  if (swapped) {
    for (std::size_t word = 0; word < kChunkHeaderWords; ++word) presets::swapBytes32(chunk + 4 * word);
    for (int k = 0; k < store.numPrograms(); ++k)
      for (int i = 0; i < store.numParams(); ++i)
        presets::swapBytes32(records + static_cast<std::size_t>(k) * recordBytes + presets::recordValueOffset(i));
  }
  if (static_cast<VstInt32>(presets::loadWord(chunk + kChunkCountOffset)) != store.numPrograms()) return false;

  // A non-finite value means the chunk is damaged; out-of-range finite values are only pulled into
  // range so that whatever the host restores can be saved as a preset and loaded again.
  for (int k = 0; k < store.numPrograms(); ++k) {
    for (int i = 0; i < store.numParams(); ++i) {
      std::uint8_t* at = records + static_cast<std::size_t>(k) * recordBytes + presets::recordValueOffset(i);
      const float value = presets::loadFloat(at);
      if (!std::isfinite(value)) return false;
      presets::storeFloat(at, normalised(value));
    }
  }
  return true;
}

VstInt32 CPresetSystemEffect::setChunk(void* data, VstInt32 byteSize, bool isPreset) {
  if (data == nullptr || byteSize < 0 || static_cast<std::size_t>(byteSize) != chunkBuffer.size()) return -1;
  // From here on, automation that overlaps the copy re-applies what the program then holds.
  const LoadingScope loading(*this);
  // The host may hand back the very buffer getChunk gave it.
  std::memmove(chunkBuffer.data(), data, chunkBuffer.size());
  if (!normaliseChunkCopy()) return -1;
  store.setBytes(std::span(chunkBuffer).subspan(presets::kBankChunkHeaderBytes));
  const auto stored = static_cast<VstInt32>(presets::loadWord(chunkBuffer.data() + kChunkCurrentOffset));
  if (store.hasProgram(stored)) selectProgram(stored);
  // The editor's menu must not keep the names the chunk replaced: picking one would store it.
  if (presets::PresetView* view = presetView()) view->programsChanged();
  return 0;
}

float CPresetSystemEffect::programValue(int program, int index) const {
  if (!store.hasProgram(program) || !store.hasParameter(index)) return 0.0f;
  return store.value(program, index);
}

void CPresetSystemEffect::setProgramValue(int program, int index, float value) {
  if (!store.hasProgram(program) || !store.hasParameter(index) || std::isnan(value)) return;
  store.setValue(program, index, normalised(value));
}

void CPresetSystemEffect::setValueInAllPrograms(int index, float value) {
  for (int k = 0; k < store.numPrograms(); ++k) setProgramValue(k, index, value);
}

presets::ProgramNameText CPresetSystemEffect::programName(int program) const {
  if (!store.hasProgram(program)) return {};
  return presets::programNameText(store.name(program));
}

presets::ProgramNameText CPresetSystemEffect::storedProgramName(int program) const {
  if (!store.hasProgram(program)) return {};
  return presets::storedProgramNameText(store.name(program));
}

void CPresetSystemEffect::setProgramNameAt(int program, const char* text) {
  if (store.hasProgram(program)) store.setName(program, text);
}

presets::ProgramData CPresetSystemEffect::programData(int program) const {
  if (!store.hasProgram(program)) return {};
  return store.program(program);
}

void CPresetSystemEffect::setProgramData(int program, const presets::ProgramData& data) {
  if (!store.hasProgram(program)) return;
  store.setProgram(program, data);
  for (int i = 0; i < store.numParams(); ++i) store.setValue(program, i, normalised(store.value(program, i)));
}

void CPresetSystemEffect::setAllPrograms(const std::vector<presets::ProgramData>& programs) {
  const std::size_t count = std::min(programs.size(), static_cast<std::size_t>(store.numPrograms()));
  for (std::size_t k = 0; k < count; ++k) setProgramData(static_cast<int>(k), programs[k]);
}
