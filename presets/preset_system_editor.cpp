/*
 * Runs the editor's preset strip. Each time the editor opens, buildStrip creates one control per
 * strip row, and close forgets them again. valueChanged routes each control's tag to program
 * stepping, renaming, menu picks, file load and save, and the stored defaults and memos. Program
 * data always passes through the blob codecs, whether it goes to a chosen file or to the settings
 * store. Calls from other threads only set storeChanged, which idle acts on, and every file dialog
 * runs inside a ModalScope that holds back a close until the operation ends.
 */
#include "presets/preset_system_editor.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/files/atomic_file.h"
#include "presets/kit_file_selector.h"
#include "presets/preset_blobs.h"
#include "presets/preset_system_effect.h"
#include "presets/strip_controls.h"

namespace {

// Names of the values kept in the settings store; the last three hold the folder and the file
// names that were last used.
constexpr std::string_view kDefaultBankValue = "DefaultBank";
constexpr std::string_view kDefaultPresetValue = "DefaultPreset";
constexpr std::string_view kMemoAValue = "MemoA";
constexpr std::string_view kMemoBValue = "MemoB";
constexpr std::string_view kDefaultMidiValue = "DefaultMidi";
constexpr std::string_view kDirectoryValue = "CurrDir";
constexpr std::string_view kBankFileValue = "CurrBank";
constexpr std::string_view kPresetFileValue = "CurrPreset";

// Paths are split and joined only at this character; chooseFile takes the text after the last one
// as the file name.
constexpr char kSeparator = '/';

struct FileKind {
  const char* loadTitle;
  const char* reversedLoadTitle;
  const char* saveTitle;
  const char* description;
  const char* extension;
  const char* what;  // in messages about the file
};

constexpr FileKind kPresetFiles{
    "Load preset", "Load preset (endian-reversed)", "Save preset", "VOQ Preset", "voq", "preset"};
constexpr FileKind kBankFiles{"Load bank", "Load bank (endian-reversed)", "Save bank", "VOQ Bank", "vqb", "bank"};

// Load dialogs open in the remembered folder with no default name; the title tells the user when
// the values will be byte-reversed.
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

// Gives the process's current folder with a trailing separator, or an empty string when it cannot
// be read, so joinPath can append a name directly.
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
  // find gives npos when there is no NUL, and min then keeps the whole text.
  text.resize(std::min(text.size(), text.find('\0')));
  return text;
}

constexpr CColor kNameFieldBackColor = MakeCColor(209, 227, 238, 255);
constexpr CColor kNameFieldInk = MakeCColor(36, 36, 32, 255);
constexpr std::int32_t kProgramMenuStyle = kPopupStyle | kCheckStyle | kNoTextStyle | kNoDrawStyle;
// A default button pressed plainly stores; with Control (a value of 0.5) it deletes.
constexpr float kStoreThreshold = 0.75f;
// A load button that reports exactly this value loads byte-reversed; any other value loads the
// file as stored.
constexpr float kReversedLoadValue = 0.5f;

// A typed program name keeps its UTF-8 text without control characters and is cut to what a program
// name holds without splitting a character: the field's text is UTF-8, unlike names from files.
presets::ProgramNameText typedProgramName(std::string_view typed) {
  std::string kept;
  // Bytes from 0x20 up, except DEL, are kept, so UTF-8 lead and continuation bytes pass while tabs
  // and newlines are dropped.
  for (const char c : typed)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) kept += c;
  return presets::shownProgramName(kept.c_str());
}

// Frames are stacked in the bitmap; a height that does not divide evenly leaves the rest unused.
CCoord frameHeight(const CBitmap& bitmap, std::int32_t frames) {
  // A zero or negative frame count gives 0 rather than dividing by zero.
  if (frames <= 0) return 0;
  // Integer division: a bitmap 100 high with 3 frames gives frames 33 high, and its last row goes
  // unused.
  return static_cast<CCoord>(static_cast<std::int64_t>(bitmap.getHeight()) / frames);
}

SharedPointer<CBitmap> loadBitmap(std::int32_t id) {
  return owned(new CBitmap(CResourceDescription(id)));
}

std::string joinPath(const std::string& directory, const std::string& fileName) {
  // An empty folder leaves the bare name, which the file system resolves against the process's
  // current folder.
  if (directory.empty()) return fileName;
  return directory.back() == kSeparator ? directory + fileName : directory + kSeparator + fileName;
}

}  // namespace

// A close asked for while a file dialog runs must not tear the frame down under the dialog's modal
// loop (nor under the button whose click opened it); it is finished once the operation is over.
class CPresetSystemEditor::ModalScope {
 public:
  // Nested scopes count up, so only the outermost one to end carries out a deferred close.
  explicit ModalScope(CPresetSystemEditor& editor) noexcept : editor(editor) { ++editor.modalDepth; }
  ~ModalScope() {
    if (--editor.modalDepth == 0 && editor.closePending) editor.close();
  }
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;

 private:
  CPresetSystemEditor& editor;
};

// hostParameterCount is read from the AEffect once, here. A null effect gives a count of 0, and a
// null registry key gives an empty settings key.
CPresetSystemEditor::CPresetSystemEditor(CPresetSystemEffect* effect, const presets::StripLayout& layout)
    : AEffGUIEditor(effect),
      CurrDir(workingDirectory()),
      owner(effect),
      layout(layout),
      hostParameterCount(effect != nullptr ? effect->getAeffect()->numParams : 0),
      settingsStore(effect != nullptr && effect->presetConfig().registryKey != nullptr
                        ? effect->presetConfig().registryKey
                        : "") {}

CPresetSystemEditor::~CPresetSystemEditor() {
  // The timer stops first so that no idle tick runs during destruction, and the strip pointers are
  // cleared before the frame closes.
  stopIdleTimer();
  forgetStrip();
  // Closed here rather than in the kit's destructor, so that a name field still being typed into
  // ends its edit while this editor still keeps the strip's tags from the host.
  if (frame) {
    // Moved out first, so the editor's frame member is already empty while the frame closes.
    const SharedPointer<CFrame> closing = std::move(frame);
    closing->close();
  }
  // The folder and file names are written back to the store on every destruction, even when no
  // file was touched.
  saveFileLocations();
}

CMyPresetSystemEditor::~CMyPresetSystemEditor() = default;

bool CPresetSystemEditor::open(void* parentWindow) {
  claimEditorThread();
  // Without a frame or an effect nothing is built, and false tells the host the editor did not
  // open.
  if (!frame || owner == nullptr) return false;
  AEffEditor::open(parentWindow);
  // A close deferred during an earlier session must not fire during this one.
  closePending = false;
  buildStrip();
  startIdleTimer();
  return true;
}

void CPresetSystemEditor::close() {
  if (modalDepth > 0) {
    closePending = true;
    return;
  }
  closePending = false;
  stopIdleTimer();
  forgetStrip();
  AEffGUIEditor::close();
}

void CPresetSystemEditor::idle() {
  // exchange reads and clears the flag in one step, so a change flagged while showStoredPrograms
  // runs stays set for the next tick.
  if (storeChanged.exchange(false, std::memory_order_acq_rel)) showStoredPrograms();
  AEffGUIEditor::idle();
}

void CPresetSystemEditor::buildStrip() {
  const SharedPointer<CBitmap> background = loadBitmap(layout.backgroundId);
  // controls[i] holds the control for kStripRows[i], and stripControl relies on that same order.
  for (std::size_t i = 0; i < presets::kStripRows.size(); ++i) {
    SharedPointer<CControl> control = makeControl(presets::kStripRows[i], background.get());
    controls[i] = control.get();
    // The frame takes over the creation reference.
    control->remember();
    frame->addView(control.get());
  }
}

SharedPointer<CControl> CPresetSystemEditor::makeControl(const presets::StripRow& row, CBitmap* background) {
  const CRect rect = presets::stripRowRect(layout, row, kNormalFontSmall->getSize());
  // The row's tag is offset by tagBase, and valueChanged subtracts it again to find the row.
  const std::int32_t tag = layout.tagBase + row.tag;
  if (row.widget == presets::StripWidget::NameField) {
    // The field and the menu are filled from the effect's names only here; later changes reach
    // them through showNameInField and setMenuEntryTitle.
    const presets::ProgramNameText name = owner->programName(owner->getCurrentProgramIndex());
    auto field = owned(new CTextEdit(rect, this, tag, name.data(), background, 0));
    // The back offset makes the field draw the matching piece of the strip background behind
    // itself.
    field->setBackOffset(rect.getTopLeft());
    field->setBackColor(kNameFieldBackColor);
    field->setFont(kNormalFontSmall);
    field->setFontColor(kNameFieldInk);
    field->setFrameColor(kNameFieldInk);
    field->setHoriAlign(kCenterText);
    nameEdit = field.get();
    return field;
  }
  if (row.widget == presets::StripWidget::ProgramMenu) {
    auto programs = owned(new COptionMenu(rect, this, tag, background, nullptr, 0));
    programs->setBackOffset(rect.getTopLeft());
    programs->setNbItemsPerColumn(layout.menuEntriesPerColumn);
    programs->setStyle(kProgramMenuStyle);
    // There is one entry per program, in program order, so entry k is program k for
    // setMenuEntryTitle and pickProgram.
    for (int k = 0; k < owner->presetConfig().numPrograms; ++k) programs->addEntry(owner->programName(k).data());
    programs->setCurrent(owner->getCurrentProgramIndex());
    menu = programs.get();
    return programs;
  }
  const SharedPointer<CBitmap> bitmap = loadBitmap(row.bitmapId);
  // Each button bitmap stacks row.frames images, and the height given to the control selects one
  // slice per state.
  const CCoord height = frameHeight(*bitmap, row.frames);
  switch (row.widget) {
    case presets::StripWidget::Rocker:
      return owned<CControl>(new CPresetRockerSwitch(rect, this, tag, height, bitmap.get()));
    case presets::StripWidget::SaveLoad:
      return owned<CControl>(new CSaveLoadButton(rect, this, tag, height, bitmap.get()));
    case presets::StripWidget::DoubleClickKick:
      return owned<CControl>(new CPresetKickButton(rect, this, tag, height, bitmap.get(), CPoint(0, 0), true));
    // Any other widget kind becomes a plain kick button.
    default: return owned<CControl>(new CPresetKickButton(rect, this, tag, height, bitmap.get()));
  }
}

void CPresetSystemEditor::startIdleTimer() {
  // Stopping first means a second start replaces the timer rather than leaving two running.
  stopIdleTimer();
  // The edition's idle (meters, displays) runs from here, 20 times a second.
  idleTimer = owned(new CVSTGUITimer(
      frame.get(), [this](CVSTGUITimer*) { idle(); }, kIdlePeriodMs));
}

void CPresetSystemEditor::stopIdleTimer() noexcept {
  if (idleTimer) idleTimer->stop();
  idleTimer = nullptr;
}

void CPresetSystemEditor::forgetStrip() noexcept {
  // Only the pointers are cleared; the controls themselves belong to the frame.
  controls.fill(nullptr);
  nameEdit = nullptr;
  menu = nullptr;
}

CControl* CPresetSystemEditor::stripControl(presets::StripTag tag) const noexcept {
  // A linear search over the rows; a tag that no row carries gives null, as does any row after
  // forgetStrip.
  for (std::size_t i = 0; i < presets::kStripRows.size(); ++i)
    if (presets::kStripRows[i].tag == tag) return controls[i];
  return nullptr;
}

void CPresetSystemEditor::beginEdit(std::int32_t index) {
  // Indices outside 0 to hostParameterCount - 1 are dropped instead of being reported to the host.
  if (index >= 0 && index < hostParameterCount) AEffGUIEditor::beginEdit(index);
}

void CPresetSystemEditor::endEdit(std::int32_t index) {
  if (index >= 0 && index < hostParameterCount) AEffGUIEditor::endEdit(index);
}

void CPresetSystemEditor::valueChanged(CControl* control) {
  if (owner == nullptr || control == nullptr) return;
  const float value = control->getValue();
  // The control is used rather than the strip's pointers: a close may already have cleared those.
  switch (control->getTag() - layout.tagBase) {
    case presets::kNameFieldTag:
      // The dynamic_cast skips a control that carries the field's tag but is not a text field.
      if (const auto* field = dynamic_cast<const CTextEdit*>(control)) renameFromField(*field);
      break;
    // The rocker's value gives the direction: positive for next, negative for previous, and 0 for
    // nothing.
    case presets::kRockerTag: stepProgram(value); break;
    case presets::kLoadBankTag: loadBankFile(value == kReversedLoadValue); break;
    case presets::kSaveBankTag: saveBankFile(); break;
    case presets::kLoadPresetTag: loadPresetFile(value == kReversedLoadValue); break;
    case presets::kSavePresetTag: savePresetFile(); break;
    case presets::kProgramMenuTag:
      if (auto* programs = dynamic_cast<COptionMenu*>(control)) pickProgram(*programs);
      break;
    case presets::kDefaultBankTag:
      if (value >= kStoreThreshold)
        storeDefaultBank();
      else
        deleteDefaultBank();
      break;
    case presets::kDefaultPresetTag:
      if (value >= kStoreThreshold)
        storeDefaultPreset();
      else
        deleteDefaultPreset();
      break;
    case presets::kStoreMemoATag: storeMemoA(); break;
    case presets::kStoreMemoBTag: storeMemoB(); break;
    case presets::kRecallMemoATag: recallMemoA(); break;
    case presets::kRecallMemoBTag: recallMemoB(); break;
    default: break;
  }
}

void CPresetSystemEditor::renameFromField(const CTextEdit& field) {
  // The typed text is cleaned into a name first, and renameCurrentProgram then cuts it to the
  // shown length again.
  renameCurrentProgram(typedProgramName(field.getText()).data());
}

void CPresetSystemEditor::stepProgram(float direction) {
  if (direction == 0.0f) return;
  const VstInt32 last = owner->presetConfig().numPrograms - 1;
  const VstInt32 current = owner->getCurrentProgramIndex();
  // No wrap-around: next on the last program applies it again.
  const VstInt32 program = direction > 0.0f ? std::min(current + 1, last) : std::max(current - 1, 0);
  // The menu and the field are updated before selectProgram, and renameToStoredName then gives the
  // new current program the name the store holds for it.
  setCurrentMenuEntry(program);
  showNameInField(owner->programName(program).data());
  owner->selectProgram(program);
  renameToStoredName();
}

void CPresetSystemEditor::pickProgram(COptionMenu& programs) {
  // The menu value is the entry index as a float, and adding 0.5 before truncating rounds it, so
  // 4.9999 gives 5.
  const auto program = static_cast<std::int32_t>(programs.getValue() + 0.5f);
  programs.setCurrent(program);
  const CMenuItem* entry = programs.getCurrent();
  // An index with no entry stops here, before any program is selected.
  if (entry == nullptr) return;
  // The title is taken from the menu entry and shown in the field once the program change is done.
  const std::string title = entry->getTitle();
  owner->selectProgram(program);
  renameToStoredName();
  showNameInField(title.c_str());
}

void CPresetSystemEditor::renameToStoredName() {
  owner->setCurrentProgramName(owner->storedProgramName(owner->getCurrentProgramIndex()).data());
}

void CPresetSystemEditor::showNameInField(const char* name) {
  if (nameEdit != nullptr) nameEdit->setText(name);
}

void CPresetSystemEditor::setMenuEntryTitle(int entry, const char* title) {
  if (menu == nullptr) return;
  if (CMenuItem* item = menu->getEntry(entry)) item->setTitle(title);
}

void CPresetSystemEditor::setCurrentMenuEntry(int entry) {
  if (menu != nullptr) menu->setCurrent(entry);
}

void CPresetSystemEditor::redraw() {
  if (frame) frame->invalid();
}

void CPresetSystemEditor::showProgramName(const char* name) {
  if (owner == nullptr) return;
  // The effect stored the name before telling, so the store shows it too.
  if (!onEditorThread()) {
    storeChanged.store(true, std::memory_order_release);
    return;
  }
  showNameInField(name);
  // Only the current program's menu entry is retitled.
  setMenuEntryTitle(owner->getCurrentProgramIndex(), name);
}

void CPresetSystemEditor::programsChanged() {
  if (owner == nullptr) return;
  if (onEditorThread())
    showStoredPrograms();
  else
    storeChanged.store(true, std::memory_order_release);
}

void CPresetSystemEditor::renameCurrentProgram(const char* text) {
  if (owner == nullptr) return;
  // Show the name the store will hold, as names are shown, not the longer text that was typed.
  const presets::ProgramNameText shown = presets::shownProgramName(text);
  showNameInField(shown.data());
  setMenuEntryTitle(owner->getCurrentProgramIndex(), shown.data());
  // The effect gets the full typed text, while the field and menu show the cut name.
  owner->setCurrentProgramName(text);
}

void CPresetSystemEditor::showStoredPrograms() {
  const int programs = owner->presetConfig().numPrograms;
  // Every menu entry is retitled from the store, and then the menu and the field point at the
  // current program.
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
  // Program 0 is selected before decoding, so the bank is replaced while program 0 is current, and
  // a refused bank still leaves program 0 selected.
  owner->selectProgram(0);
  const auto programs = presets::decodeBankBlob(owner->presetConfig(), blob, reversed);
  if (programs) owner->setAllPrograms(*programs);
  // Also after a refusal: the strip must never show names the store does not hold, or a later pick
  // from the menu would write one of them into a program.
  showStoredPrograms();
  // Selected again after a successful load, so that program 0 is taken up from the new bank.
  if (programs) owner->selectProgram(0);
}

std::vector<std::uint8_t> CPresetSystemEditor::encodePreset() const {
  if (owner == nullptr) return {};
  return presets::encodePresetBlob(owner->presetConfig(), owner->programData(owner->getCurrentProgramIndex()));
}

void CPresetSystemEditor::decodePreset(std::span<const std::uint8_t> blob, bool reversed) {
  if (owner == nullptr) return;
  // The decoded program replaces the current slot at its own index; a refused blob changes nothing
  // at all.
  const VstInt32 current = owner->getCurrentProgramIndex();
  const auto program = presets::decodePresetBlob(owner->presetConfig(), blob, reversed);
  if (!program) return;
  owner->setProgramData(current, *program);
  // The name goes through renameCurrentProgram so that the field and the menu match it, and
  // selectProgram then applies the new values.
  renameCurrentProgram(presets::storedProgramNameText(program->name).data());
  owner->selectProgram(current);
}

std::vector<std::uint8_t> CPresetSystemEditor::encodeExtraParameters() const {
  if (owner == nullptr) return {};
  const int params = owner->presetConfig().numParams;
  std::vector<float> values(static_cast<std::size_t>(params));
  // The extra values follow the program values in parameter order: with 42 parameters per program,
  // value i comes from parameter 42 + i.
  for (int i = 0; i < params; ++i) values[static_cast<std::size_t>(i)] = owner->getParameter(params + i);
  return presets::encodeExtraBlob(owner->presetConfig(), values);
}

void CPresetSystemEditor::decodeExtraParameters(std::span<const std::uint8_t> blob, bool reversed) {
  if (owner == nullptr) return;
  const auto values = presets::decodeExtraBlob(owner->presetConfig(), blob, reversed);
  if (!values) return;
  const int params = owner->presetConfig().numParams;
  // All numParams values are set, since decodeExtraBlob returns exactly that many.
  for (int i = 0; i < params; ++i) owner->setParameter(params + i, (*values)[static_cast<std::size_t>(i)]);
}

std::optional<std::string> CPresetSystemEditor::chooseFile(const presets::FileSelectorRequest& request,
                                                           std::string& fileName) {
  std::optional<std::string> chosen;
  // A given selector comes first, then the kit dialog on the frame; with neither, nothing is
  // chosen.
  if (fileSelector != nullptr)
    chosen = fileSelector->choose(request);
  else if (frame)
    chosen = presets::KitFileSelector(frame.get()).choose(request);
  if (!chosen || chosen->empty()) return std::nullopt;
  const std::size_t separator = chosen->rfind(kSeparator);
  // A bare name is a file in the folder the selector was showing.
  if (separator == std::string::npos) {
    fileName = *chosen;
  } else {
    if (separator + 1 == chosen->size()) return std::nullopt;  // a folder, not a file
    // For "/a/b.vqb", CurrDir becomes "/a/" and fileName becomes "b.vqb". fileName is a reference,
    // so CurrBank or CurrPreset follows the last choice.
    CurrDir = chosen->substr(0, separator + 1);
    fileName = chosen->substr(separator + 1);
  }
  // The path is rebuilt from CurrDir, so a bare name lands in the remembered folder.
  return joinPath(CurrDir, fileName);
}

void CPresetSystemEditor::loadBankFile(bool reversed) {
  // Declared before anything else, so a close requested during the dialog or the decode waits
  // until this method returns.
  const ModalScope modal(*this);
  if (owner == nullptr) return;
  const auto path = chooseFile(loadRequest(kBankFiles, reversed, CurrDir), CurrBank);
  if (!path) return;
  // A longer file is read up to the blob's size; an unreadable or short one is refused by the decoder.
  const auto bytes = files::readFileHead(*path, presets::bankBlobBytes(owner->presetConfig()));
  // A failed read decodes an empty span, which the decoder refuses; program 0 is still selected
  // and the names are redrawn from the store.
  decodeBank(bytes ? std::span<const std::uint8_t>(*bytes) : std::span<const std::uint8_t>(), reversed);
  redraw();
}

void CPresetSystemEditor::saveBankFile() {
  const ModalScope modal(*this);
  if (owner == nullptr) return;
  // The remembered bank file name is offered as the default name for the save.
  const auto path = chooseFile(saveRequest(kBankFiles, CurrDir, CurrBank), CurrBank);
  if (path) writeChosenFile(*path, encodeBank(), kBankFiles.saveTitle, kBankFiles.what);
}

void CPresetSystemEditor::loadPresetFile(bool reversed) {
  const ModalScope modal(*this);
  if (owner == nullptr) return;
  const auto path = chooseFile(loadRequest(kPresetFiles, reversed, CurrDir), CurrPreset);
  if (!path) return;
  const auto bytes = files::readFileHead(*path, presets::presetBlobBytes(owner->presetConfig()));
  // Unlike a refused bank, a refused preset leaves the current program and its selection
  // untouched.
  decodePreset(bytes ? std::span<const std::uint8_t>(*bytes) : std::span<const std::uint8_t>(), reversed);
  redraw();
}

void CPresetSystemEditor::savePresetFile() {
  const ModalScope modal(*this);
  if (owner == nullptr) return;
  const auto path = chooseFile(saveRequest(kPresetFiles, CurrDir, CurrPreset), CurrPreset);
  if (path) writeChosenFile(*path, encodePreset(), kPresetFiles.saveTitle, kPresetFiles.what);
}

void CPresetSystemEditor::writeChosenFile(const std::string& path, std::span<const std::uint8_t> bytes,
                                          const std::string& title, std::string_view what) {
  // Success shows nothing; a failure is reported through the same selector route that chooseFile
  // uses.
  if (files::writeFileAtomically(path, bytes)) return;
  const std::string text = "The " + std::string(what) + " could not be saved to " + path + ".";
  if (fileSelector != nullptr)
    fileSelector->showError(title, text);
  else if (frame)
    presets::KitFileSelector(frame.get()).showError(title, text);
}

void CPresetSystemEditor::storeDefaultBank() {
  // The default bank is stored as the same blob that a bank file holds.
  if (owner != nullptr) settingsStore.write(kDefaultBankValue, encodeBank());
}

// Returns whether the store removed the value; valueChanged ignores the result.
bool CPresetSystemEditor::deleteDefaultBank() {
  return settingsStore.remove(kDefaultBankValue);
}

// A missing value still goes through the decoder, which refuses it after selecting program 0, just
// as a stored value of another edition would.
void CPresetSystemEditor::loadDefaultBank() {
  const auto bytes = settingsStore.read(kDefaultBankValue);
  // Stored blobs are always decoded with reversed false, never with the user's reversed load.
  decodeBank(bytes ? std::span<const std::uint8_t>(*bytes) : std::span<const std::uint8_t>(), false);
}

void CPresetSystemEditor::storePresetValue(std::string_view name) {
  if (owner != nullptr) settingsStore.write(name, encodePreset());
}

// Stored values are given to the decoder whole: one longer than a preset is not ours and is refused.
void CPresetSystemEditor::loadPresetValue(std::string_view name) {
  const auto bytes = settingsStore.read(name);
  // A missing value leaves the current program untouched, unlike a missing default bank.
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
  // Empty strings are written as well, so an empty name replaces the stored one.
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

// The bank loads first and leaves program 0 current whether or not it is refused, so the default
// preset then lands in program 0; the file locations come last.
void CPresetSystemEditor::loadDefaults() {
  loadDefaultBank();
  loadDefaultPreset();
  loadFileLocations();
}
