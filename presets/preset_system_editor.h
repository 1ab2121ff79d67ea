// The editor side of the preset system and the preset strip along the bottom of every edition's
// editor: the program's name and menu, the previous/next rocker, preset and bank files, the stored
// default bank and preset, the two memo slots and the remembered file locations. The edition's
// editor builds its frame and its own controls, then calls open here, and hands every control event
// to valueChanged first. A 50 ms timer on the frame drives the editor's idle while the strip is open.
//
// Runs on the editor's (user-interface) thread; the file selector is modal on that thread. What the
// host changes in the store from another thread is shown at the next idle.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/kit/kit.h"
#include "platform/settings/settings_store.h"
#include "presets/file_selector.h"
#include "presets/preset_view.h"
#include "presets/strip_layout.h"

class CPresetSystemEffect;

class CPresetSystemEditor : public AEffGUIEditor, public CControlListener, public presets::PresetView {
 public:
  static constexpr std::uint32_t kIdlePeriodMs = 50;

  explicit CPresetSystemEditor(CPresetSystemEffect* effect,
                               const presets::StripLayout& layout = presets::kEmberline2Strip);
  // Stops the timer, closes a frame still open and remembers the file locations for the next
  // instance.
  ~CPresetSystemEditor() override;

  // Builds the strip into the frame the edition's editor made, then starts the idle timer. False,
  // building nothing, without a frame or an effect.
  bool open(void* parentWindow) override;
  // Stops the timer, forgets the strip's controls and closes the frame. Asked for while a file
  // dialog is up, it waits until the file operation is over and then runs close() again, so an
  // edition's close override must bear being called twice.
  void close() override;
  void idle() override;

  // The strip's controls; events of other tags are ignored.
  void valueChanged(CControl* control) override;

  // Only the host's own parameters: the strip's tags and an editor's private controls never reach
  // the host as edit gestures.
  void beginEdit(std::int32_t index) override;
  void endEdit(std::int32_t index) override;

  // Replaces the file dialog; by default the kit's dialog in the frame's window runs, and without a
  // frame the file operations do nothing.
  void setFileSelector(std::shared_ptr<presets::FileSelector> selector) { fileSelector = std::move(selector); }

  const presets::StripLayout& stripLayout() const noexcept { return layout; }
  // The strip's controls while it is open, else null.
  CTextEdit* nameField() const noexcept { return nameEdit; }
  COptionMenu* programMenu() const noexcept { return menu; }
  CControl* stripControl(presets::StripTag tag) const noexcept;
  bool isIdleTimerRunning() const noexcept { return idleTimer && idleTimer->isRunning(); }

  // Any thread. On the editor's thread the strip shows the change at once; from elsewhere it shows
  // the store at the next idle.
  void showProgramName(const char* name) override;
  void programsChanged() override;
  void loadDefaults() override;

  // Selects program 0 before anything else, so even a refused bank leaves program 0 applied. A
  // refused bank leaves the store as it was.
  virtual void decodeBank(std::span<const std::uint8_t> blob, bool reversed);
  virtual std::vector<std::uint8_t> encodeBank() const;
  // Into the current program, which is then applied. A refused preset changes nothing.
  virtual void decodePreset(std::span<const std::uint8_t> blob, bool reversed);
  virtual std::vector<std::uint8_t> encodePreset() const;
  // Parameters P..2P-1, all or none.
  virtual void decodeExtraParameters(std::span<const std::uint8_t> blob, bool reversed);
  virtual std::vector<std::uint8_t> encodeExtraParameters() const;

  virtual void loadBankFile(bool reversed);
  virtual void saveBankFile();
  virtual void loadPresetFile(bool reversed);
  virtual void savePresetFile();

  virtual void storeDefaultBank();
  virtual bool deleteDefaultBank();
  virtual void loadDefaultBank();
  virtual void storeDefaultPreset();
  virtual bool deleteDefaultPreset();
  virtual void loadDefaultPreset();
  virtual void storeMemoA();
  virtual void storeMemoB();
  virtual void recallMemoA();
  virtual void recallMemoB();
  virtual bool deleteDefaultMidi();
  virtual void saveFileLocations();
  virtual void loadFileLocations();

  // Shows text in the strip and makes it the current program's name.
  void renameCurrentProgram(const char* text);

  const std::string& currentDirectory() const noexcept { return CurrDir; }
  const std::string& currentBankFile() const noexcept { return CurrBank; }
  const std::string& currentPresetFile() const noexcept { return CurrPreset; }

 protected:
  // The host opens, idles and closes the editor on its interface thread; only that thread touches
  // the views. An edition's open claims it before building anything. Until the first open no thread
  // is the editor's, whichever made the editor.
  void claimEditorThread() noexcept { editorThread.store(std::this_thread::get_id(), std::memory_order_release); }
  bool onEditorThread() const noexcept {
    return editorThread.load(std::memory_order_acquire) == std::this_thread::get_id();
  }

  // The strip's parts, each left alone while the strip is not open.
  virtual void showNameInField(const char* name);
  virtual void setMenuEntryTitle(int entry, const char* title);
  virtual void setCurrentMenuEntry(int entry);
  virtual void redraw();

  CPresetSystemEffect* presetEffect() const noexcept { return owner; }

  // The folder last used, with its trailing '/', and the file names last used in it.
  std::string CurrDir;
  std::string CurrBank;
  std::string CurrPreset;

 private:
  class ModalScope;

  void buildStrip();
  SharedPointer<CControl> makeControl(const presets::StripRow& row, CBitmap* background);
  void startIdleTimer();
  void stopIdleTimer() noexcept;
  void forgetStrip() noexcept;

  void renameFromField(const CTextEdit& field);
  void stepProgram(float direction);
  void pickProgram(COptionMenu& programs);
  // Names the current program again with its own bytes, which asks the host to refresh. The title
  // the strip shows may be cut short and must not replace the name.
  void renameToStoredName();

  // Brings the strip in line with the store: every menu title, the current entry and the name field.
  void showStoredPrograms();
  void storePresetValue(std::string_view name);
  void loadPresetValue(std::string_view name);
  // Asks the user for a file; on a pick, updates CurrDir and fileName and answers the full path.
  std::optional<std::string> chooseFile(const presets::FileSelectorRequest& request, std::string& fileName);
  // A save that failed (full disk, protected folder) is told to the user, who would believe it done.
  void writeChosenFile(const std::string& path, std::span<const std::uint8_t> bytes, const std::string& title,
                       std::string_view what);

  CPresetSystemEffect* owner;
  const presets::StripLayout layout;
  // Both copied at construction: the destructor runs after the effect's own parts are gone.
  const std::int32_t hostParameterCount;
  settings::SettingsStore settingsStore;
  std::shared_ptr<presets::FileSelector> fileSelector;

  // Not owned: the frame holds the views. In the order of presets::kStripRows.
  std::array<CControl*, presets::kStripRows.size()> controls{};
  CTextEdit* nameEdit = nullptr;
  COptionMenu* menu = nullptr;
  SharedPointer<CVSTGUITimer> idleTimer;
  int modalDepth = 0;
  bool closePending = false;
  std::atomic<std::thread::id> editorThread{};
  // Set by a change from another thread, cleared by the idle that shows it.
  std::atomic<bool> storeChanged{false};
};

// The base of every edition's editor: the strip, and the typed value entry that the knobs and the
// entry field ask the edition for.
class CMyPresetSystemEditor : public CPresetSystemEditor {
 public:
  using CPresetSystemEditor::CPresetSystemEditor;
  ~CMyPresetSystemEditor() override;

  // Opens the numeric entry for the parameter with this tag (a knob's double click).
  virtual void openValueEdit(std::int32_t tag) = 0;
  // Parses the typed text and sets the parameter (the entry field lost the focus).
  virtual void applyValueEdit(std::int32_t tag, const char* text) = 0;
};
