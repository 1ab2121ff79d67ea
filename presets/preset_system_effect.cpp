#include "presets/preset_system_effect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "presets/preset_system_editor.h"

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

class CPresetSystemEffect::LoadingScope {
 public:
  explicit LoadingScope(bool& flag) noexcept : flag(flag) { flag = true; }
  ~LoadingScope() { flag = false; }
  LoadingScope(const LoadingScope&) = delete;
  LoadingScope& operator=(const LoadingScope&) = delete;

 private:
  bool& flag;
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
    presets::storeProgramName(store.record(program), factory.name);
    for (int i = 0; i < store.numParams(); ++i) {
      const auto at = static_cast<std::size_t>(i);
      store.setValue(program, i, at < factory.values.size() ? normalised(factory.values[at]) : 0.0f);
    }
  }
}

void CPresetSystemEffect::loadEditorDefaults() {
  if (auto* presetEditor = dynamic_cast<CPresetSystemEditor*>(editor.get())) presetEditor->loadDefaults();
}

void CPresetSystemEffect::setParameter(VstInt32 index, float value) {
  if (!store.hasParameter(index) || !store.hasProgram(currentProgram) || std::isnan(value)) return;
  store.setValue(currentProgram, index, normalised(value));
}

float CPresetSystemEffect::getParameter(VstInt32 index) {
  if (!store.hasParameter(index) || !store.hasProgram(currentProgram)) return -1.0f;
  return store.value(currentProgram, index);
}

void CPresetSystemEffect::selectProgram(VstInt32 n) {
  if (!store.hasProgram(n)) return;
  LoadingScope loading(loadingProgram);
  curProgram = 0;
  currentProgram = n;
  for (VstInt32 i = 0; i < store.numParams(); ++i) setParameter(i, store.value(n, i));
  // The host learns that the plug-in's state changed from a complete edit gesture.
  updateDisplay();
  beginEdit(0);
  endEdit(0);
}

void CPresetSystemEffect::setCurrentProgramName(const char* text) {
  curProgram = 0;
  if (text != nullptr && store.hasProgram(currentProgram))
    presets::storeProgramName(store.record(currentProgram), text);
  updateDisplay();
}

void CPresetSystemEffect::setProgramName(char* name) {
  if (name == nullptr || !store.hasProgram(currentProgram)) return;
  presets::ProgramNameText bounded{};
  std::memcpy(bounded.data(), name, presets::programNameLength(name));
  presets::storeProgramName(store.record(currentProgram), bounded.data());
  if (auto* presetEditor = dynamic_cast<CPresetSystemEditor*>(editor.get()))
    presetEditor->showProgramName(bounded.data());
}

void CPresetSystemEffect::getProgramName(char* name) {
  if (name == nullptr) return;
  if (!store.hasProgram(currentProgram)) {
    *name = 0;
    return;
  }
  presets::copyProgramName(store.record(currentProgram), name);
}

bool CPresetSystemEffect::getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) {
  if (text == nullptr || !store.hasProgram(index)) return false;
  presets::copyProgramName(store.record(index), text);
  return true;
}

VstInt32 CPresetSystemEffect::getChunk(void** data, bool isPreset) {
  if (data == nullptr) return 0;
  std::uint8_t* chunk = chunkBuffer.data();
  std::fill(chunkBuffer.begin(), chunkBuffer.end(), std::uint8_t{0});
  presets::storeWord(chunk + kChunkVersionOffset, kChunkVersion);
  presets::storeWord(chunk + kChunkIdOffset, static_cast<std::uint32_t>(getUniqueID()));
  presets::storeWord(chunk + kChunkCountOffset, static_cast<std::uint32_t>(store.numPrograms()));
  presets::storeWord(chunk + kChunkCurrentOffset, static_cast<std::uint32_t>(currentProgram));
  std::copy(store.bytes().begin(), store.bytes().end(), chunk + presets::kBankChunkHeaderBytes);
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
  // The host may hand back the very buffer getChunk gave it.
  std::memmove(chunkBuffer.data(), data, chunkBuffer.size());
  if (!normaliseChunkCopy()) return -1;
  const std::uint8_t* records = chunkBuffer.data() + presets::kBankChunkHeaderBytes;
  std::copy(records, records + store.bytes().size(), store.bytes().begin());
  const auto stored = static_cast<VstInt32>(presets::loadWord(chunkBuffer.data() + kChunkCurrentOffset));
  if (store.hasProgram(stored)) selectProgram(stored);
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
  return presets::programNameText(store.record(program));
}

void CPresetSystemEffect::setProgramNameAt(int program, const char* text) {
  if (store.hasProgram(program)) presets::storeProgramName(store.record(program), text);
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
