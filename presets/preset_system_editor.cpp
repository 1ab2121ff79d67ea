#include "presets/preset_system_editor.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/files/atomic_file.h"
#include "presets/preset_blobs.h"
#include "presets/preset_system_effect.h"

namespace {

constexpr std::string_view kDefaultBankValue = "DefaultBank";
constexpr std::string_view kDefaultPresetValue = "DefaultPreset";
constexpr std::string_view kMemoAValue = "MemoA";
constexpr std::string_view kMemoBValue = "MemoB";
constexpr std::string_view kDefaultMidiValue = "DefaultMidi";
constexpr std::string_view kDirectoryValue = "CurrDir";
constexpr std::string_view kBankFileValue = "CurrBank";
constexpr std::string_view kPresetFileValue = "CurrPreset";

constexpr char kSeparator = '/';

struct FileKind {
  const char* loadTitle;
  const char* reversedLoadTitle;
  const char* saveTitle;
  const char* description;
  const char* extension;
};

constexpr FileKind kPresetFiles{"Load preset", "Load preset (endian-reversed)", "Save preset", "VOQ Preset", "voq"};
constexpr FileKind kBankFiles{"Load bank", "Load bank (endian-reversed)", "Save bank", "VOQ Bank", "vqb"};

presets::FileSelectorRequest loadRequest(const FileKind& kind, bool reversed, const std::string& directory) {
  return {presets::FileSelectorRequest::Mode::Load,
          reversed ? kind.reversedLoadTitle : kind.loadTitle,
          directory,
          std::string(),
          kind.description,
          kind.extension};
}

presets::FileSelectorRequest saveRequest(const FileKind& kind, const std::string& directory,
                                         const std::string& fileName) {
  return {
      presets::FileSelectorRequest::Mode::Save, kind.saveTitle, directory, fileName, kind.description, kind.extension};
}

std::string workingDirectory() {
  std::error_code error;
  std::string directory = std::filesystem::current_path(error).string();
  if (error) return {};
  if (directory.empty() || directory.back() != kSeparator) directory += kSeparator;
  return directory;
}

// Stored text ends at its first NUL, as the strings it replaces did.
std::string storedText(const settings::SettingsStore& store, std::string_view name) {
  std::string text = store.readString(name).value_or(std::string());
  text.resize(std::min(text.size(), text.find('\0')));
  return text;
}

std::string joinPath(const std::string& directory, const std::string& fileName) {
  if (directory.empty()) return fileName;
  return directory.back() == kSeparator ? directory + fileName : directory + kSeparator + fileName;
}

}  // namespace

CPresetSystemEditor::CPresetSystemEditor(CPresetSystemEffect* effect)
    : AEffEditor(effect),
      CurrDir(workingDirectory()),
      owner(effect),
      settingsStore(effect != nullptr && effect->presetConfig().registryKey != nullptr
                        ? effect->presetConfig().registryKey
                        : "") {}

CPresetSystemEditor::~CPresetSystemEditor() {
  saveFileLocations();
}

void CPresetSystemEditor::showProgramName(const char* name) {
  if (owner == nullptr) return;
  showNameInField(name);
  setMenuEntryTitle(owner->getCurrentProgramIndex(), name);
}

void CPresetSystemEditor::renameCurrentProgram(const char* text) {
  if (owner == nullptr) return;
  // Show exactly what the store will hold, not the longer text that was typed.
  presets::ProgramNameText name{};
  if (text != nullptr) std::copy_n(text, presets::programNameLength(text), name.begin());
  showNameInField(name.data());
  setMenuEntryTitle(owner->getCurrentProgramIndex(), name.data());
  owner->setCurrentProgramName(text);
}

void CPresetSystemEditor::showStoredPrograms() {
  const int programs = owner->presetConfig().numPrograms;
  for (int k = 0; k < programs; ++k) setMenuEntryTitle(k, owner->programName(k).data());
  const VstInt32 current = owner->getCurrentProgramIndex();
  setCurrentMenuEntry(current);
  showNameInField(owner->programName(current).data());
}

std::vector<std::uint8_t> CPresetSystemEditor::encodeBank() const {
  if (owner == nullptr) return {};
  return presets::encodeBankBlob(owner->presetConfig(), owner->allPrograms());
}

void CPresetSystemEditor::decodeBank(std::span<const std::uint8_t> blob, bool reversed) {
  if (owner == nullptr) return;
  owner->selectProgram(0);
  const auto programs = presets::decodeBankBlob(owner->presetConfig(), blob, reversed);
  if (programs) owner->setAllPrograms(*programs);
  // Also after a refusal: the strip must never show names the store does not hold, or a later pick
  // from the menu would write one of them into a program.
  showStoredPrograms();
  if (programs) owner->selectProgram(0);
}

std::vector<std::uint8_t> CPresetSystemEditor::encodePreset() const {
  if (owner == nullptr) return {};
  return presets::encodePresetBlob(owner->presetConfig(), owner->programData(owner->getCurrentProgramIndex()));
}

void CPresetSystemEditor::decodePreset(std::span<const std::uint8_t> blob, bool reversed) {
  if (owner == nullptr) return;
  const VstInt32 current = owner->getCurrentProgramIndex();
  const auto program = presets::decodePresetBlob(owner->presetConfig(), blob, reversed);
  if (!program) return;
  owner->setProgramData(current, *program);
  renameCurrentProgram(presets::programNameText(*program).data());
  owner->selectProgram(current);
}

std::vector<std::uint8_t> CPresetSystemEditor::encodeExtraParameters() const {
  if (owner == nullptr) return {};
  const int params = owner->presetConfig().numParams;
  std::vector<float> values(static_cast<std::size_t>(params));
  for (int i = 0; i < params; ++i) values[static_cast<std::size_t>(i)] = owner->getParameter(params + i);
  return presets::encodeExtraBlob(owner->presetConfig(), values);
}

void CPresetSystemEditor::decodeExtraParameters(std::span<const std::uint8_t> blob, bool reversed) {
  if (owner == nullptr) return;
  const auto values = presets::decodeExtraBlob(owner->presetConfig(), blob, reversed);
  if (!values) return;
  const int params = owner->presetConfig().numParams;
  for (int i = 0; i < params; ++i) owner->setParameter(params + i, (*values)[static_cast<std::size_t>(i)]);
}

std::optional<std::string> CPresetSystemEditor::chooseFile(const presets::FileSelectorRequest& request,
                                                           std::string& fileName) {
  if (fileSelector == nullptr) return std::nullopt;
  const auto chosen = fileSelector->choose(request);
  if (!chosen || chosen->empty()) return std::nullopt;
  const std::size_t separator = chosen->rfind(kSeparator);
  // A bare name is a file in the folder the selector was showing.
  if (separator == std::string::npos) {
    fileName = *chosen;
  } else {
    if (separator + 1 == chosen->size()) return std::nullopt;  // a folder, not a file
    CurrDir = chosen->substr(0, separator + 1);
    fileName = chosen->substr(separator + 1);
  }
  return joinPath(CurrDir, fileName);
}

void CPresetSystemEditor::loadBankFile(bool reversed) {
  if (owner == nullptr) return;
  const auto path = chooseFile(loadRequest(kBankFiles, reversed, CurrDir), CurrBank);
  if (!path) return;
  // A longer file is read up to the blob's size; an unreadable or short one is refused by the decoder.
  const auto bytes = files::readFileHead(*path, presets::bankBlobBytes(owner->presetConfig()));
  decodeBank(bytes ? std::span<const std::uint8_t>(*bytes) : std::span<const std::uint8_t>(), reversed);
  redraw();
}

void CPresetSystemEditor::saveBankFile() {
  if (owner == nullptr) return;
  const auto path = chooseFile(saveRequest(kBankFiles, CurrDir, CurrBank), CurrBank);
  if (path) files::writeFileAtomically(*path, encodeBank());
}

void CPresetSystemEditor::loadPresetFile(bool reversed) {
  if (owner == nullptr) return;
  const auto path = chooseFile(loadRequest(kPresetFiles, reversed, CurrDir), CurrPreset);
  if (!path) return;
  const auto bytes = files::readFileHead(*path, presets::presetBlobBytes(owner->presetConfig()));
  decodePreset(bytes ? std::span<const std::uint8_t>(*bytes) : std::span<const std::uint8_t>(), reversed);
  redraw();
}

void CPresetSystemEditor::savePresetFile() {
  if (owner == nullptr) return;
  const auto path = chooseFile(saveRequest(kPresetFiles, CurrDir, CurrPreset), CurrPreset);
  if (path) files::writeFileAtomically(*path, encodePreset());
}

void CPresetSystemEditor::storeDefaultBank() {
  if (owner != nullptr) settingsStore.write(kDefaultBankValue, encodeBank());
}

bool CPresetSystemEditor::deleteDefaultBank() {
  return settingsStore.remove(kDefaultBankValue);
}

// A missing value still goes through the decoder, which refuses it after selecting program 0, just
// as a stored value of another edition would.
void CPresetSystemEditor::loadDefaultBank() {
  const auto bytes = settingsStore.read(kDefaultBankValue);
  decodeBank(bytes ? std::span<const std::uint8_t>(*bytes) : std::span<const std::uint8_t>(), false);
}

void CPresetSystemEditor::storePresetValue(std::string_view name) {
  if (owner != nullptr) settingsStore.write(name, encodePreset());
}

// Stored values are given to the decoder whole: one longer than a preset is not ours and is refused.
void CPresetSystemEditor::loadPresetValue(std::string_view name) {
  const auto bytes = settingsStore.read(name);
  if (bytes) decodePreset(*bytes, false);
}

void CPresetSystemEditor::storeDefaultPreset() {
  storePresetValue(kDefaultPresetValue);
}
bool CPresetSystemEditor::deleteDefaultPreset() {
  return settingsStore.remove(kDefaultPresetValue);
}
void CPresetSystemEditor::loadDefaultPreset() {
  loadPresetValue(kDefaultPresetValue);
}
void CPresetSystemEditor::storeMemoA() {
  storePresetValue(kMemoAValue);
}
void CPresetSystemEditor::storeMemoB() {
  storePresetValue(kMemoBValue);
}
void CPresetSystemEditor::recallMemoA() {
  loadPresetValue(kMemoAValue);
}
void CPresetSystemEditor::recallMemoB() {
  loadPresetValue(kMemoBValue);
}
bool CPresetSystemEditor::deleteDefaultMidi() {
  return settingsStore.remove(kDefaultMidiValue);
}

void CPresetSystemEditor::saveFileLocations() {
  settingsStore.writeString(kDirectoryValue, CurrDir);
  settingsStore.writeString(kBankFileValue, CurrBank);
  settingsStore.writeString(kPresetFileValue, CurrPreset);
}

// Missing values give empty strings, replacing the working directory the constructor put in CurrDir.
void CPresetSystemEditor::loadFileLocations() {
  CurrDir = storedText(settingsStore, kDirectoryValue);
  CurrBank = storedText(settingsStore, kBankFileValue);
  CurrPreset = storedText(settingsStore, kPresetFileValue);
}

void CPresetSystemEditor::loadDefaults() {
  loadDefaultBank();
  loadDefaultPreset();
  loadFileLocations();
}
