// A small edition for exercising the preset layer: the full edition's sizes (42 parameters, 30
// programs) and identity, simple factory values, a log of what reaches setParameter and the host,
// and an editor whose strip hooks record what they are told.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/vst2/aeffect.h"
#include "presets/edition_config.h"
#include "presets/file_selector.h"
#include "presets/preset_system_editor.h"
#include "presets/preset_system_effect.h"

namespace presettest {

constexpr VstInt32 kTestId = fourCharCode('K', 'R', 'Z', 'T');
constexpr int kParams = 42;
constexpr int kPrograms = 30;
constexpr const char* kTestKey = "Emberline20";

// Every factory value is a multiple of 1/64, exact in a float and distinct across nearby slots.
constexpr float factoryValue(int program, int index) {
  return static_cast<float>((program * 5 + index) % 65) / 64.0f;
}

using FactoryValues = std::array<std::array<float, kParams>, kPrograms>;
constexpr FactoryValues makeFactoryValues() {
  FactoryValues values{};
  for (int k = 0; k < kPrograms; ++k)
    for (int i = 0; i < kParams; ++i) values[k][i] = factoryValue(k, i);
  return values;
}
inline constexpr FactoryValues kFactoryValues = makeFactoryValues();

inline constexpr std::array<const char*, kPrograms> kFactoryNames = {
    "Factory 0",  "Factory 1",  "Factory 2",
    "Factory 3",  "Factory 4",  "Factory 5",
    "Factory 6",  "Factory 7",  "Factory 8",
    "Factory 9",  "Factory 10", "Factory 11",
    "Factory 12", "Factory 13", "Factory 14",
    "Factory 15", "Factory 16", "Factory 17",
    "Factory 18", "Factory 19", "Factory 20",
    "Factory 21", "Factory 22", "Factory 23",
    "Factory 24", "Factory 25", "Factory 26",
    "Factory 27", "Factory 28", "The last factory program name"};  // longer than a name holds

constexpr std::array<presets::FactoryProgram, kPrograms> makeFactoryPrograms() {
  std::array<presets::FactoryProgram, kPrograms> programs{};
  for (int k = 0; k < kPrograms; ++k) programs[k] = {kFactoryNames[k], kFactoryValues[k]};
  return programs;
}
inline constexpr std::array<presets::FactoryProgram, kPrograms> kFactoryPrograms = makeFactoryPrograms();

inline constexpr presets::PresetConfig kTestConfig{kTestId, kParams, kPrograms, kTestKey, kFactoryPrograms};

struct HostEvent {
  enum class Kind { SetParameter, UpdateDisplay, BeginEdit, EndEdit };
  Kind kind;
  int index = 0;
  float value = 0.0f;
  bool loading = false;
  bool operator==(const HostEvent&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const HostEvent& e) {
  static constexpr const char* kNames[] = {"setParameter", "updateDisplay", "beginEdit", "endEdit"};
  return out << kNames[static_cast<int>(e.kind)] << '(' << e.index << ", " << e.value
             << (e.loading ? ", loading)" : ")");
}

struct StripEvent {
  enum class Kind { NameField, MenuTitle, CurrentEntry, Redraw };
  Kind kind;
  int entry = 0;
  std::string text;
  bool operator==(const StripEvent&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const StripEvent& e) {
  static constexpr const char* kNames[] = {"nameField", "menuTitle", "currentEntry", "redraw"};
  return out << kNames[static_cast<int>(e.kind)] << '(' << e.entry << ", \"" << e.text << "\")";
}

class RecordingEditor : public CPresetSystemEditor {
 public:
  // Never opened: the test's thread stands for the host's interface thread, so what the host shows
  // through the editor is recorded at once.
  explicit RecordingEditor(CPresetSystemEffect* effect, const presets::StripLayout& layout = presets::kEmberline2Strip)
      : CPresetSystemEditor(effect, layout) {
    claimEditorThread();
  }

  void setFileLocations(std::string directory, std::string bank, std::string preset) {
    CurrDir = std::move(directory);
    CurrBank = std::move(bank);
    CurrPreset = std::move(preset);
  }

  std::vector<StripEvent> strip;

 protected:
  void showNameInField(const char* name) override { strip.push_back({StripEvent::Kind::NameField, 0, name}); }
  void setMenuEntryTitle(int entry, const char* title) override {
    strip.push_back({StripEvent::Kind::MenuTitle, entry, title});
  }
  void setCurrentMenuEntry(int entry) override { strip.push_back({StripEvent::Kind::CurrentEntry, entry, {}}); }
  void redraw() override { strip.push_back({StripEvent::Kind::Redraw, 0, {}}); }
};

// Answers each request with the next scripted choice (nothing = cancelled) and keeps the requests.
class ScriptedFileSelector : public presets::FileSelector {
 public:
  std::optional<std::string> choose(const presets::FileSelectorRequest& request) override {
    requests.push_back(request);
    if (answers.empty()) return std::nullopt;
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }

  void showError(const std::string& title, const std::string& text) override { errors.push_back({title, text}); }

  std::deque<std::optional<std::string>> answers;
  std::vector<presets::FileSelectorRequest> requests;
  struct Error {
    std::string title;
    std::string text;
  };
  std::vector<Error> errors;
};

VstIntPtr fakeHost(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

// Builds like an edition: the preset layer, then the editor, the stored defaults, then program 0.
class TestEdition : public CPresetSystemEffect {
 public:
  explicit TestEdition(bool withEditor = true) : CPresetSystemEffect(fakeHost, kTestConfig) {
    if (withEditor) setEditor(std::make_unique<RecordingEditor>(this));
    loadEditorDefaults();
    selectProgram(0);
  }

  void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override {}

  // Parameters P..2P-1 stand for the extra parameters an edition may keep outside the programs.
  void setParameter(VstInt32 index, float value) override {
    log.push_back({HostEvent::Kind::SetParameter, index, value, isLoadingProgram()});
    if (index >= kParams && index < 2 * kParams) {
      extra[static_cast<std::size_t>(index - kParams)] = value;
      return;
    }
    if (!isLoadingProgram()) CPresetSystemEffect::setParameter(index, value);
  }
  float getParameter(VstInt32 index) override {
    if (index >= kParams && index < 2 * kParams) return extra[static_cast<std::size_t>(index - kParams)];
    return CPresetSystemEffect::getParameter(index);
  }

  RecordingEditor& recordingEditor() { return static_cast<RecordingEditor&>(*getEditor()); }

  // The bank as the host would save it.
  std::vector<std::uint8_t> chunk() {
    void* data = nullptr;
    const VstInt32 size = getChunk(&data);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return {bytes, bytes + size};
  }

  std::vector<HostEvent> log;
  std::array<float, kParams> extra{};
};

inline VstIntPtr fakeHost(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  auto* edition = effect != nullptr ? dynamic_cast<TestEdition*>(static_cast<AudioEffect*>(effect->object)) : nullptr;
  if (edition == nullptr) return 0;
  switch (opcode) {
    case audioMasterUpdateDisplay: edition->log.push_back({HostEvent::Kind::UpdateDisplay}); return 1;
    case audioMasterBeginEdit: edition->log.push_back({HostEvent::Kind::BeginEdit, index}); return 1;
    case audioMasterEndEdit: edition->log.push_back({HostEvent::Kind::EndEdit, index}); return 1;
    default: return 0;
  }
}

// What selectProgram(n) must show: every value through setParameter while loading, then the host
// refresh and one edit gesture on parameter 0.
inline std::vector<HostEvent> programApplied(const CPresetSystemEffect& effect, int program) {
  std::vector<HostEvent> events;
  for (int i = 0; i < kParams; ++i)
    events.push_back({HostEvent::Kind::SetParameter, i, effect.programValue(program, i), true});
  events.push_back({HostEvent::Kind::UpdateDisplay});
  events.push_back({HostEvent::Kind::BeginEdit, 0});
  events.push_back({HostEvent::Kind::EndEdit, 0});
  return events;
}

}  // namespace presettest
