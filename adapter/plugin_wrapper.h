// The adapter's VST 2 host: one per adapter process instance. It loads the edition's plug-in library
// from the adapter's own folder, answers the plug-in's host callback, drives the plug-in record and
// embeds its editor in a child window of the host's. Towards the owning process it reports through
// CPluginWrapperCallback.
//
// Threads: Process runs on the host's audio thread; everything else on the host's other threads.
// The processing flag (set around Process) and the state-busy count (raised while the per-parameter
// state is written or read, and while the sample rate changes) are atomics: whoever sets one checks
// the other afterwards, so that a render never runs the plug-in while its state is half restored,
// while it is suspended for a new rate, or while it is going away.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "adapter/vst_events.h"
#include "platform/vst2/aeffect.h"

namespace vsthost {
class PluginLibrary;
}

namespace adapter {

class EditorWindow;
class ParameterForm;

// What the plug-in tells the owning process.
class CPluginWrapperCallback {
 public:
  // The plug-in asks for idle time (the process yields its group's lock meanwhile).
  virtual void Idle() = 0;
  // The plug-in moved a parameter itself (its editor); value is 0..1.
  virtual void Automate(std::int32_t index, float value) = 0;
  // The plug-in changed more than one value (a program): every control should be read again.
  virtual void UpdateDisplay() = 0;

 protected:
  ~CPluginWrapperCallback() = default;
};

// The shim's operations that the process, the controls and the state chunk use; tests give fakes.
class CPluginWrapperInterface {
 public:
  virtual ~CPluginWrapperInterface() = default;

  virtual std::int32_t GetNumParams() const = 0;
  // 0 for an index outside the plug-in's parameters.
  virtual float GetParameter(std::int32_t index) = 0;
  // Empty for an index outside the plug-in's parameters; never longer than 63 characters.
  virtual std::string GetParameterDisplay(std::int32_t index) = 0;
  virtual std::string GetParameterName(std::int32_t index) = 0;
  virtual std::string GetParameterLabel(std::int32_t index) = 0;
  // Skipped for an invalid index, a detached parameter and a value the parameter already has.
  virtual void SetParameter(std::int32_t index, float value) = 0;
  virtual std::int32_t GetInitialDelay() const = 0;
};

// Shown to the user when the plug-in library cannot be used; the reason goes to the sink's second
// argument. Replaceable so that hosts without a console and tests can receive it.
inline constexpr std::string_view kLoadFailedMessage = "Plug-in core lib failed to load.";
using LoadFailureSink = std::function<void(std::string_view message, std::string_view reason)>;
void SetLoadFailureSink(LoadFailureSink sink);

// The folder of the shared object that contains this code: the adapter module's own folder.
std::filesystem::path ModuleFolder();
// The folder of a module file as the loader names it, made absolute against the current folder
// and without "." and ".." steps; empty for an empty name.
std::filesystem::path FolderOfModuleFile(const char* fileName);

extern "C" {
using PluginEntry = AEffect* (*)(audioMasterCallback);
}

class CPluginWrapper final : public CPluginWrapperInterface {
 public:
  static constexpr std::int32_t kMaxBlockSize = 65536;
  static constexpr std::size_t kMidiCapacity = 1024;
  static constexpr std::int32_t kDefaultEditorWidth = 480;
  static constexpr std::int32_t kEditorRowHeight = 60;
  static constexpr std::int32_t kParametersPerEditorRow = 6;
  // An offline instance's host window keeps a strip for its own controls below the editor.
  static constexpr std::int32_t kOfflineEditorStrip = 32;

  // productId is what the plug-in learns as the host's current ID.
  explicit CPluginWrapper(std::uint32_t productId);
  ~CPluginWrapper() override;
  CPluginWrapper(const CPluginWrapper&) = delete;
  CPluginWrapper& operator=(const CPluginWrapper&) = delete;

  // offlineOwner: the owning process renders offline, so its editor leaves the strip free.
  void SetCallback(CPluginWrapperCallback* callback, bool offlineOwner = false);

  // Loads fileName from the library folder (the module's own unless set): never through the
  // library search path. A bare name only; any folder part is dropped. False when no plug-in
  // resulted (the failure was reported).
  bool LoadPlugin(std::string_view fileName);
  void SetLibraryFolder(std::filesystem::path folder) { libraryFolder = std::move(folder); }
  // The same for an entry function linked into this process.
  bool AttachEntry(PluginEntry entry);
  void UnloadPlugin();
  bool IsLoaded() const noexcept { return record != nullptr; }
  bool EntryCalled() const noexcept { return entryCalled; }

  std::int32_t GetNumChannels() const noexcept { return channelCount; }
  void SetSampleRate(float rate);
  // A rate change while the host may be rendering: suspend, set the rate and resume, with the
  // plug-in kept out of Process throughout.
  void ChangeSampleRate(float rate);
  std::int32_t GetSampleRate() const noexcept { return sampleRate; }
  void SetBlockSize(std::int32_t size);
  std::int32_t GetBlockSize() const noexcept { return blockSize; }

  std::int32_t GetNumParams() const override;
  float GetParameter(std::int32_t index) override;
  std::string GetParameterDisplay(std::int32_t index) override;
  std::string GetParameterName(std::int32_t index) override;
  std::string GetParameterLabel(std::int32_t index) override;
  void SetParameter(std::int32_t index, float value) override;
  std::int32_t GetInitialDelay() const override;

  void Resume();
  void Suspend();

  // Audio thread. channels holds {left, right, key, key}; the plug-in works on them in place. The
  // buffers keep their input while the state is restored or when no plug-in is loaded.
  void Process(float** channels, std::int32_t count) noexcept;
  bool IsProcessing() const noexcept { return processing.load(); }

  // Not called by the adapter itself: a MIDI event for the next Process.
  void QueueMidiEvent(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::int32_t deltaFrames);

  // The 'All ' payload (state_chunk.h). A payload restored from a project that the plug-in refuses
  // (damaged, another edition's) or that comes while no plug-in is loaded is kept as it came and
  // handed back unchanged until a later one is taken, so that a project opened with a missing or
  // wrong library and saved again still holds the user's settings. Only while the instance has held
  // nothing of the user's is a payload kept that way: one refused after the plug-in accepted a
  // state, or while it holds a change of the user's (a control, a program, its editor), is not
  // kept, and once the user changes the plug-in after the refusal its own state is handed out.
  // Without a plug-in and with nothing restored the payload is 8 zero bytes.
  std::int32_t GetStateSize();
  // The bytes written into out (0 when nothing fits: out is never overrun).
  std::size_t GetState(std::span<std::uint8_t> out);
  // False when the payload was refused; the plug-in is then as it was.
  bool SetState(std::span<const std::uint8_t> data);
  // Around each value that a restore of the host's writes into the plug-in (its controls chunk, the
  // controls following a restored state), whenever the host sets it: such values are the host's,
  // not the user's changes.
  void HostRestoreBegins();
  void HostRestoreEnded();

  // Width and height of the editor area; 0 x 0 without a plug-in.
  void GetEditorSize(std::int32_t* width, std::int32_t* height);
  // parent is an X11 window id, as the VST interface passes windows.
  void OpenEditor(void* parent);
  void CloseEditor();
  bool IsEditorOpen() const noexcept { return editorOpen; }
  // The child window the plug-in draws into; 0 while closed.
  unsigned long EditorWindowId() const noexcept;
  void EditorIdle();
  void EditorMouseDown(std::int32_t x, std::int32_t y) {}
  void RedrawEditor();

  bool IsSynth() const noexcept;
  VstIntPtr Dispatcher(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f);
  VstTimeInfo* GetTimeInfo() noexcept { return &timeInfo; }
  AEffect* Record() const noexcept { return record; }
  bool IsDetached(std::int32_t index) const noexcept;

  // The VST 2 host callback that every plug-in loaded by a shim is given.
  static VstIntPtr HostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                float opt);

 private:
  // For its life, Process leaves the plug-in alone and passes the audio through.
  class RenderExclusion {
   public:
    explicit RenderExclusion(CPluginWrapper& shim) noexcept;
    ~RenderExclusion();
    RenderExclusion(const RenderExclusion&) = delete;
    RenderExclusion& operator=(const RenderExclusion&) = delete;

   private:
    CPluginWrapper& shim;
  };

  // The plug-in's own payload, whatever is kept.
  std::int32_t PluginStateSize();
  std::size_t GetPluginState(std::span<std::uint8_t> out);
  std::vector<std::uint8_t> PluginState();
  // Whether the plug-in holds a change of the user's since it was loaded or given a state.
  bool UserChangedPlugin();
  void ForgetKeptStateOnceTheUserChangedThePlugin();
  enum class Applied { Refused, Nothing, Replaced };
  Applied ApplyState(std::span<const std::uint8_t> data);
  void ApplyParameterForm(const ParameterForm& form);
  bool ValidIndex(std::int32_t index) const noexcept;
  std::string AskText(VstInt32 opcode, std::int32_t index);
  bool StartEntry(PluginEntry entry);
  void ReportLoadFailure(std::string_view reason) const;
  VstIntPtr Answer(VstInt32 opcode, VstInt32 index, void* ptr, float opt);
  void AllocChannelBuffers();
  void SendPendingEvents() noexcept;
  void ClearSentEvents() noexcept;
  void WaitUntilNotProcessing() const noexcept;
  std::optional<ERect> PluginEditorRect();
  ERect DefaultEditorRect() const noexcept;
  std::int32_t EditorShift() const noexcept { return offlineOwner ? kOfflineEditorStrip : 0; }

  std::atomic<bool> processing{false};
  // Cleared before the plug-in goes away, so that Process stops touching it.
  std::atomic<bool> accepting{false};
  std::atomic<bool> editorOpen{false};
  bool entryCalled = false;
  AEffect* record = nullptr;
  AEffectDispatcherProc dispatcher = nullptr;
  AEffectProcessProc processReplacing = nullptr;
  AEffectSetParameterProc setParameter = nullptr;
  AEffectGetParameterProc getParameter = nullptr;

  using EventList = VstEventList<kMidiCapacity>;
  std::unique_ptr<EventList> eventLists[2];
  std::unique_ptr<VstMidiEvent[]> eventRecords[2];
  EventList* sending = nullptr;
  EventList* filling = nullptr;
  std::atomic_flag eventLock = ATOMIC_FLAG_INIT;

  VstTimeInfo timeInfo{};
  ERect editorRect{};
  std::unique_ptr<vsthost::PluginLibrary> library;
  std::unique_ptr<EditorWindow> editorWindow;
  void* parentWindow = nullptr;
  std::int32_t inputCount = 2;
  std::int32_t outputCount = 2;
  std::int32_t channelCount = 2;
  std::unique_ptr<std::atomic<bool>[]> detached;
  std::atomic<std::int32_t> stateBusy{0};
  std::optional<std::vector<std::uint8_t>> keptState;  // a restored payload the plug-in did not take
  // The plug-in's own payload as the host last left it: loaded, given a state or its controls. Once
  // the plug-in was seen to differ, the user changed it, until it is given a whole state again.
  std::vector<std::uint8_t> hostState;
  bool userChanged = false;
  bool tookUsersState = false;  // the plug-in accepted a state: a refusal never replaces it
  std::unique_ptr<std::unique_ptr<float[]>[]> channelBuffers;
  std::atomic<std::int32_t> currentProgram{0};
  std::int32_t blockSize = 1024;
  std::int32_t sampleRate = 44100;
  std::uint32_t productId;
  CPluginWrapperCallback* callback = nullptr;
  bool offlineOwner = false;
  std::filesystem::path libraryFolder;
};

}  // namespace adapter
