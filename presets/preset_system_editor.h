// The editor side of the preset system: moving programs through preset and bank files, the stored
// default bank and preset, the two memo slots and the remembered file locations. The strip's
// controls live in a derived editor; they are reached through the protected hooks, which do nothing
// here.
//
// Runs on the editor's (user-interface) thread; the file selector is modal on that thread.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings/settings_store.h"
#include "platform/vst2/aeffeditor.h"
#include "presets/file_selector.h"

class CPresetSystemEffect;

class CPresetSystemEditor : public AEffEditor {
 public:
  explicit CPresetSystemEditor(CPresetSystemEffect* effect);
  // Remembers the file locations for the next instance.
  ~CPresetSystemEditor() override;

  // Without a selector the file operations do nothing.
  void setFileSelector(std::shared_ptr<presets::FileSelector> selector) { fileSelector = std::move(selector); }

  // The host renamed the current program.
  virtual void showProgramName(const char* name);
  // Stored default bank, then stored default preset, then file locations.
  virtual void loadDefaults();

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
  virtual void showNameInField(const char* name) {}
  virtual void setMenuEntryTitle(int entry, const char* title) {}
  virtual void setCurrentMenuEntry(int entry) {}
  virtual void redraw() {}

  CPresetSystemEffect* presetEffect() const noexcept { return owner; }

  // The folder last used, with its trailing '/', and the file names last used in it.
  std::string CurrDir;
  std::string CurrBank;
  std::string CurrPreset;

 private:
  // Brings the strip in line with the store: every menu title, the current entry and the name field.
  void showStoredPrograms();
  void storePresetValue(std::string_view name);
  void loadPresetValue(std::string_view name);
  // Asks the user for a file; on a pick, updates CurrDir and fileName and answers the full path.
  std::optional<std::string> chooseFile(const presets::FileSelectorRequest& request, std::string& fileName);

  CPresetSystemEffect* owner;
  // Copied at construction: the destructor runs after the effect's own parts are gone.
  settings::SettingsStore settingsStore;
  std::shared_ptr<presets::FileSelector> fileSelector;
};
